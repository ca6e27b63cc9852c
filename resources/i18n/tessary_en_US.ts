<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>GifSink</name>
    <message>
        <source>无法写入 GIF 文件:</source>
        <translation>Cannot write the GIF file: </translation>
    </message>
    <message>
        <source>GIF 写入失败（%1）：%2</source>
        <translation>Writing the GIF failed (%1): %2</translation>
    </message>
</context>
<context>
    <name>PngDumpSink</name>
    <message>
        <source>磁盘已满：录制帧写不进临时文件夹 %1，录制已停止。</source>
        <translation>The disk is full: the recording&apos;s frames no longer fit in the temporary folder %1. The recording has stopped.</translation>
    </message>
    <message>
        <source>PNG 输出目录不存在:</source>
        <translation>The PNG output folder does not exist: </translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>（未识别 · 在覆盖层点 OCR 按钮可填充）</source>
        <translation>(not recognized yet — use the OCR button on the overlay to fill this in)</translation>
    </message>
    <message>
        <source>AI 截图</source>
        <translation>AI capture</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>标注图</source>
        <translation>Annotated image</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Recognized</translation>
    </message>
    <message>
        <source>普通截图</source>
        <translation>Screenshot</translation>
    </message>
    <message>
        <source>历史库文件读不了（%1），已原样移到 %2，并新建了一个空的历史库。已保存的截图文件都还在。</source>
        <translation>The history database could not be read (%1). It was moved, unchanged, to %2 and a new, empty history was started. Your saved capture files are all still there.</translation>
    </message>
    <message>
        <source>config.ini 不是设置文件（%1），已改名保留为 %2，这次用默认设置启动。</source>
        <translation>config.ini is not a settings file (%1). It was kept as %2 and Tessary started with the default settings.</translation>
    </message>
    <message>
        <source>Tessary · 启动时的文件检查</source>
        <translation>Tessary · Files checked at start</translation>
    </message>
    <message>
        <source>（无内容）</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>%1×%2 · 左键打开目录 / 右键编辑</source>
        <translation>%1×%2 · left-click to open the folder / right-click to edit</translation>
    </message>
    <message>
        <source>API Key 不会经明文 http 发往 %1 —— 请改用 https</source>
        <translation>The API key is not sent over plain http to %1 — please use https</translation>
    </message>
    <message>
        <source>内容是空的 —— 先复制一段 ai.profile 配置再来。</source>
        <translation>Nothing to import — copy an ai.profile config first.</translation>
    </message>
    <message>
        <source>这段内容不是合法的 JSON，没法当作配置读取。</source>
        <translation>This text is not valid JSON, so it can&apos;t be read as a config.</translation>
    </message>
    <message>
        <source>这段内容不是 ai.profile 配置 —— 读到的类型是「%1」。</source>
        <translation>This is not an ai.profile config — its kind is &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>这段 JSON 不是 ai.profile 配置（没有 kind 字段）。</source>
        <translation>This JSON is not an ai.profile config (no kind field).</translation>
    </message>
    <message>
        <source>这份配置的协议版本是 v%1，本应用只认到 v%2 —— 请升级 Tessary。</source>
        <translation>This config uses protocol v%1, but this app only supports up to v%2 — please update Tessary.</translation>
    </message>
    <message>
        <source>配置缺少 data 部分，没有可导入的内容。</source>
        <translation>The config has no data section, so there is nothing to import.</translation>
    </message>
    <message>
        <source>打包里没有可导入的配置。</source>
        <translation>No importable configs in this bundle.</translation>
    </message>
    <message>
        <source>这段内容有 %1 个字符，超过了 %2 个字符的上限，不像是 ai.profile 配置 —— 请只复制配置那一段。</source>
        <translation>This text has %1 characters, over the limit of %2 — it does not look like an ai.profile config. Copy only the config itself.</translation>
    </message>
    <message>
        <source>打包里有 %1 条配置，一次最多导入 %2 条 —— 请分几次导入。</source>
        <translation>This bundle holds %1 configs; at most %2 can be imported at once — import it in parts.</translation>
    </message>
    <message>
        <source>无法识别这段配置。</source>
        <translation>Unable to recognize this config.</translation>
    </message>
    <message>
        <source>Tessary · 从剪贴板钉图</source>
        <translation>Tessary · Pin from Clipboard</translation>
    </message>
    <message>
        <source>本地生产环境（全局）</source>
        <translation>Local production instance (global)</translation>
    </message>
    <message>
        <source>开发环境（默认）</source>
        <translation>Development instance (default)</translation>
    </message>
    <message>
        <source>实例 %1</source>
        <translation>Instance %1</translation>
    </message>
    <message>
        <source>开发实例 %1</source>
        <translation>Development instance %1</translation>
    </message>
    <message>
        <source>顶层不是 JSON 对象</source>
        <translation>the top level is not a JSON object</translation>
    </message>
    <message>
        <source>“%1” 不是 JSON 对象</source>
        <translation>“%1” is not a JSON object</translation>
    </message>
    <message>
        <source>未找到 MCP sidecar:%1
（它应与 tessary 主程序在同一目录）。请确认 tessary-mcp 已与 tessary 一同构建或复制到该目录，然后再接入。</source>
        <translation>MCP sidecar not found: %1
(it should sit in the same folder as the main tessary executable). Make sure tessary-mcp was built or copied there together with tessary, then try connecting again.</translation>
    </message>
    <message>
        <source>无法创建目录：%1</source>
        <translation>Cannot create directory: %1</translation>
    </message>
    <message>
        <source>无法读取：%1</source>
        <translation>Cannot read: %1</translation>
    </message>
    <message>
        <source>备份失败：%1</source>
        <translation>Backup failed: %1</translation>
    </message>
    <message>
        <source>原文件 JSON 解析失败：%1（已备份到 %2，未修改原文件）</source>
        <translation>Failed to parse the original JSON: %1 (backed up to %2; the original was left unchanged)</translation>
    </message>
    <message>
        <source>原文件含有无法原样保留的数值 %1（已备份到 %2，未修改原文件）</source>
        <translation>The original holds a number that cannot be kept exactly: %1 (backed up to %2; the original was left unchanged)</translation>
    </message>
    <message>
        <source>无法写入：%1</source>
        <translation>Cannot write: %1</translation>
    </message>
    <message>
        <source>原文件 JSON 解析失败，未改动</source>
        <translation>Failed to parse the original JSON — nothing was changed</translation>
    </message>
    <message>
        <source>原文件含有无法原样保留的数值 %1，未改动</source>
        <translation>The original holds a number that cannot be kept exactly: %1 — nothing was changed</translation>
    </message>
    <message>
        <source>第 %1 行开始的字符串、数组或内联表没有结束</source>
        <translation>the string, array or inline table that starts on line %1 is not closed</translation>
    </message>
    <message>
        <source>第 %1 行不是可识别的 TOML 语句</source>
        <translation>line %1 is not a TOML statement</translation>
    </message>
    <message>
        <source>原文件不是有效的 UTF-8 文本（已备份到 %1，未修改原文件）</source>
        <translation>The original is not valid UTF-8 text (backed up to %1; the original was left unchanged)</translation>
    </message>
    <message>
        <source>原文件 TOML 无法可靠解析：%1（已备份到 %2，未修改原文件）</source>
        <translation>The original TOML cannot be parsed reliably: %1 (backed up to %2; the original was left unchanged)</translation>
    </message>
    <message>
        <source>原文件已用其他形式（内联表、点号键或表数组）定义了 %1（已备份到 %2，未修改原文件）</source>
        <translation>The original already defines %1 in another form (an inline table, dotted keys or an array of tables) (backed up to %2; the original was left unchanged)</translation>
    </message>
    <message>
        <source>原文件不是有效的 UTF-8 文本，未改动</source>
        <translation>The original is not valid UTF-8 text — nothing was changed</translation>
    </message>
    <message>
        <source>原文件 TOML 无法可靠解析：%1，未改动</source>
        <translation>The original TOML cannot be parsed reliably: %1 — nothing was changed</translation>
    </message>
    <message>
        <source>MCP pin_shot</source>
        <translation>MCP pin_shot</translation>
    </message>
    <message>
        <source>Tessary · 需要 AI Key</source>
        <translation>Tessary · API Key Required</translation>
    </message>
    <message>
        <source>OCR 需要 AI API Key，正在打开设置…</source>
        <translation>OCR needs an API key — opening Settings…</translation>
    </message>
    <message>
        <source>翻译需要 AI API Key，正在打开设置…</source>
        <translation>Translation needs an API key — opening Settings…</translation>
    </message>
    <message>
        <source>Tessary · OCR 中</source>
        <translation>Tessary · OCR Running</translation>
    </message>
    <message>
        <source>正在识别文字…</source>
        <translation>Recognizing text…</translation>
    </message>
    <message>
        <source>Tessary · OCR 完成</source>
        <translation>Tessary · OCR Done</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>No text recognized</translation>
    </message>
    <message>
        <source>Tessary · OCR 失败</source>
        <translation>Tessary · OCR Failed</translation>
    </message>
    <message>
        <source>Tessary · 翻译中</source>
        <translation>Tessary · Translating</translation>
    </message>
    <message>
        <source>正在 OCR 提取文字…</source>
        <translation>Extracting text via OCR…</translation>
    </message>
    <message>
        <source>Tessary · 翻译</source>
        <translation>Tessary · Translate</translation>
    </message>
    <message>
        <source>Tessary · 翻译完成</source>
        <translation>Tessary · Translation Done</translation>
    </message>
    <message>
        <source>Tessary · 翻译失败</source>
        <translation>Tessary · Translation Failed</translation>
    </message>
    <message>
        <source>Tessary · 钉图</source>
        <translation>Tessary · Pin</translation>
    </message>
    <message>
        <source>还没有任何截图记录，先截一张再按 %1 吧</source>
        <translation>No captures yet — take one first, then press %1</translation>
    </message>
    <message>
        <source>还没有任何截图记录，先截一张再钉图吧</source>
        <translation>No captures yet — take one first, then pin it</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>已取消提权</source>
        <translation>Elevation cancelled</translation>
    </message>
    <message>
        <source>未获管理员权限；全局快捷键在以管理员运行的窗口下可能仍不生效</source>
        <translation>Administrator rights were not granted — global shortcuts may still not work over windows running as administrator</translation>
    </message>
    <message>
        <source>剩 %1 秒</source>
        <translation>%1s left</translation>
    </message>
    <message>
        <source>剩 &gt;1 小时</source>
        <translation>&gt;1h left</translation>
    </message>
    <message>
        <source>剩 %1 分 %2 秒</source>
        <translation>%1m %2s left</translation>
    </message>
    <message>
        <source>剩 %1 分</source>
        <translation>%1m left</translation>
    </message>
    <message>
        <source>Tessary · 检查更新</source>
        <translation>Tessary · Check Updates</translation>
    </message>
    <message>
        <source>已是最新版本 v%1</source>
        <translation>Already on the latest version v%1</translation>
    </message>
    <message>
        <source>Tessary · 更新下载失败</source>
        <translation>Tessary · Update Download Failed</translation>
    </message>
    <message>
        <source>Tessary · 检查更新失败</source>
        <translation>Tessary · Update Check Failed</translation>
    </message>
    <message>
        <source>无法启动 MCP sidecar 子进程（tessary-mcp）：%1</source>
        <translation>Cannot start the MCP sidecar process (tessary-mcp): %1</translation>
    </message>
    <message>
        <source>回复里没有 result</source>
        <translation>the reply has no result</translation>
    </message>
    <message>
        <source>MCP 子进程提前退出或响应异常 — 收到 initialize=%1 tools/list=%2</source>
        <translation>The MCP subprocess exited early or replied unexpectedly — received initialize=%1 tools/list=%2</translation>
    </message>
    <message>
        <source>MCP 握手超时（%1ms）— 收到 initialize=%2 tools/list=%3</source>
        <translation>MCP handshake timed out (%1 ms) — received initialize=%2 tools/list=%3</translation>
    </message>
    <message>
        <source> · 错误回复：%1</source>
        <translation> · error reply: %1</translation>
    </message>
    <message>
        <source>本段写在 Claude Code 的全局记忆 `CLAUDE.md`,对所有项目生效。Tessary 的工具以 `mcp__%1__` 前缀出现。</source>
        <translation>This section lives in Claude Code&apos;s global memory file `CLAUDE.md` and applies to every project. Tessary&apos;s tools appear with the `mcp__%1__` prefix.</translation>
    </message>
    <message>
        <source>本段写在 Codex 的全局指令 `AGENTS.md`。工具名形如 `%1_click`,若被收进工具搜索里,用「tessary screenshot」「tessary click」检索取用。</source>
        <translation>This section lives in Codex&apos;s global instructions file `AGENTS.md`. Tool names look like `%1_click`; if they are behind tool search, look them up with &quot;tessary screenshot&quot; or &quot;tessary click&quot;.</translation>
    </message>
    <message>
        <source>本段放到 Cursor 的**项目根** `AGENTS.md`,或 `.cursor/rules/` 下。Tessary 的工具以 `mcp__%1__` 前缀出现。</source>
        <translation>Put this section in Cursor&apos;s **project root** `AGENTS.md`, or under `.cursor/rules/`. Tessary&apos;s tools appear with the `mcp__%1__` prefix.</translation>
    </message>
    <message>
        <source># Tessary 截图与桌面操作 · AI 使用规则(由 Tessary 自动写入,勿手改本区块内部)

你已接入 **Tessary**(本机截图 / 标注 / 桌面自动化工具)的 MCP 服务。%1

## 何时主动用 + 边界

用户让你看屏幕、问当前是什么窗口、要截图或找以前的截图时,直接调用工具,不要反问「要不要截图」。

范围是屏幕和桌面程序,不是网页:打开网站或看网页优先交给浏览器 MCP(例如 `browser_open`);只有当前对话里没有浏览器 MCP,或用户明确要用 Chrome / 系统浏览器时,才用 `launch_app` 打开网址。

## 铁律一:先找到再点,绝不猜坐标

本机(Linux / X11)没有可查询的界面元素,也不能输入文字、按键、拖动或切换窗口,这些工具不在清单里。要点带字的控件,先用 `find_ocr_text` 找到那几个字,再用 `click_ocr_text` 点它;没有字的控件,先用 `screenshot_active_window` 或 `screenshot_window` 看清它在哪,再用 `click` 加 `origin: &quot;active_window&quot;` 点击。需要用户打字时,请用户自己来。

## 铁律二:动完必须回读确认

点击或滚动之后,先调 `wait_for_ui_idle` 等界面稳定,再截图回读,以看到的结果判断成败,绝不以工具报告「已执行」为准。
</source>
        <translation># Tessary Screen &amp; Desktop Control · AI Usage Rules (written automatically by Tessary — do not hand-edit inside this block)

You are connected to the MCP service of **Tessary** (a local screenshot, annotation and desktop automation tool). %1

## When to reach for it, and where the line is

When the user asks you to look at the screen, asks what the current window is, wants a screenshot or wants to find an earlier one, call the tools directly; do not ask back whether to take a screenshot.

The scope is the screen and desktop programs, not web pages: opening a web site or looking at a web page goes preferably to a browser MCP server (for example `browser_open`); only when no browser MCP server is available in this conversation, or the user explicitly wants Chrome or the system browser, open the address with `launch_app`.

## Rule one: find it first, never guess coordinates

This machine (Linux / X11) has no UI elements to query, and cannot type text, press keys, drag or switch windows; those tools are not in the list. To click a control with text on it, find the words with `find_ocr_text`, then click them with `click_ocr_text`; for a control without text, first see where it is with `screenshot_active_window` or `screenshot_window`, then click with `click` and `origin: &quot;active_window&quot;`. When text has to be typed, ask the user to type it.

## Rule two: after acting, always read back

After a click or a scroll, first call `wait_for_ui_idle` until the interface is stable, then read back with a screenshot, and judge success by what you observe, never by a tool&apos;s report that it executed.
</translation>
    </message>
    <message>
        <source>创建目录失败： %1</source>
        <translation>Failed to create directory: %1</translation>
    </message>
    <message>
        <source>读取失败： %1</source>
        <translation>Read failed: %1</translation>
    </message>
    <message>
        <source>文件不是有效的 UTF-8 文本，未作改动</source>
        <translation>the file is not valid UTF-8 text; it was left unchanged</translation>
    </message>
    <message>
        <source>备份失败，未写入： %1</source>
        <translation>Backup failed, nothing written: %1</translation>
    </message>
    <message>
        <source>写入失败： %1</source>
        <translation>Write failed: %1</translation>
    </message>
    <message>
        <source>未安装</source>
        <translation>Not installed</translation>
    </message>
    <message>
        <source>未接入</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>已接入 · 指向当前程序</source>
        <translation>Connected · points to this program</translation>
    </message>
    <message>
        <source>已接入 · 指向旧程序</source>
        <translation>Connected · points to an old program</translation>
    </message>
    <message>
        <source>配置文件无法解析</source>
        <translation>Config file cannot be parsed</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>限额 · 服务端报超长时才裁剪历史</source>
        <translation>limits · history is trimmed only when the server says it is too long</translation>
    </message>
    <message>
        <source>窗口 %1</source>
        <translation>Window %1</translation>
    </message>
    <message>
        <source>输出 %1</source>
        <translation>Output %1</translation>
    </message>
    <message>
        <source>问 AI 需要 API Key，正在打开设置…</source>
        <translation>Ask-AI needs an API key — opening Settings…</translation>
    </message>
    <message>
        <source>已暂停 AI 操作</source>
        <translation>AI actions paused</translation>
    </message>
    <message>
        <source>检测到你在操作 · 停手约 2.5 秒后自动继续</source>
        <translation>You are using the mouse or keyboard · AI resumes about 2.5 s after you stop</translation>
    </message>
    <message>
        <source>已恢复</source>
        <translation>Resumed</translation>
    </message>
    <message>
        <source>AI 可以继续操作了</source>
        <translation>AI can continue now</translation>
    </message>
    <message>
        <source>Tessary · 操作流</source>
        <translation>Tessary · Workflows</translation>
    </message>
    <message>
        <source>没录到任何步骤 —— 只有经 Tessary 工具发生的动作才算数</source>
        <translation>No steps were recorded — only actions done through Tessary&apos;s tools count</translation>
    </message>
    <message>
        <source>操作流没能启动</source>
        <translation>The workflow did not start</translation>
    </message>
    <message>
        <source>已有一条操作流正在回放,等它跑完再试</source>
        <translation>Another workflow is replaying; try again when it has finished</translation>
    </message>
    <message>
        <source>没找到叫「%1」的操作流</source>
        <translation>No workflow named “%1”</translation>
    </message>
    <message>
        <source>Tessary · 清空所有钉图</source>
        <translation>Tessary · Close all pins</translation>
    </message>
    <message>
        <source>全部关闭</source>
        <translation>Close all</translation>
    </message>
    <message>
        <source>Tessary · 钉图会话</source>
        <translation>Tessary · Pin session</translation>
    </message>
    <message>
        <source>上次会话里没有钉图</source>
        <translation>The last session had no pins</translation>
    </message>
    <message>
        <source>桌面上没有钉图可保存</source>
        <translation>No pins on the desktop to save</translation>
    </message>
    <message>
        <source>Tessary · 清空会话记录</source>
        <translation>Tessary · Clear saved session</translation>
    </message>
    <message>
        <source>将删除磁盘库里保存的钉图会话。
桌面上现在开着的钉图不受影响，但下次启动就不会自动回来了。是否继续？</source>
        <translation>This deletes the pin session saved on disk.
Pins open on the desktop now stay, but they won&apos;t come back on the next start. Continue?</translation>
    </message>
    <message>
        <source>清空记录</source>
        <translation>Clear session</translation>
    </message>
    <message>
        <source>Tessary · 隔离桌面</source>
        <translation>Tessary · Background desktop</translation>
    </message>
    <message>
        <source>「%1」已存进历史</source>
        <translation>&quot;%1&quot; saved to the history</translation>
    </message>
    <message>
        <source>存进历史失败</source>
        <translation>Couldn&apos;t save to the history</translation>
    </message>
    <message>
        <source>这个桌面平台不支持以管理员身份重新启动</source>
        <translation>This desktop platform can&apos;t restart as administrator</translation>
    </message>
    <message>
        <source>MP4 · 录制系统声音 · 录完可剪</source>
        <translation>MP4 · records system sound · trim afterwards</translation>
    </message>
    <message>
        <source>MP4 · 无声 · 录完可剪</source>
        <translation>MP4 · no sound · trim afterwards</translation>
    </message>
    <message>
        <source>GIF · 无声 · 录完可剪</source>
        <translation>GIF · no sound · trim afterwards</translation>
    </message>
    <message>
        <source>GIF · 无声</source>
        <translation>GIF · no sound</translation>
    </message>
    <message>
        <source>Tessary · 窗口截图</source>
        <translation>Tessary · Window capture</translation>
    </message>
    <message>
        <source>这个桌面平台不支持单独截取一个窗口 —— 请改用区域截图框选它</source>
        <translation>This desktop platform can&apos;t capture a single window — use a region capture and frame it instead</translation>
    </message>
    <message>
        <source>没有可截的窗口</source>
        <translation>No windows to capture</translation>
    </message>
    <message>
        <source>%1  （已最小化）</source>
        <translation>%1 (minimized)</translation>
    </message>
    <message>
        <source>没有找到可截的窗口</source>
        <translation>No windows found to capture</translation>
    </message>
    <message>
        <source>按窗口标题 / 程序名筛选…</source>
        <translation>Filter by window title / program name…</translation>
    </message>
    <message>
        <source>刚刚</source>
        <translation>just now</translation>
    </message>
    <message>
        <source>%1 分钟前</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>%1 小时前</source>
        <translation>%1 h ago</translation>
    </message>
    <message>
        <source>已收藏</source>
        <translation>Favorited</translation>
    </message>
    <message>
        <source>还没有客户端接入 —— 点右上角「MCP 接入 →」一键写入</source>
        <translation>No client connected yet — click &quot;MCP access →&quot; at the top right to set one up in one step</translation>
    </message>
    <message>
        <source>隔离桌面 · 仅 Windows 可用 —— 这里 AI 借你的光标操作</source>
        <translation>Background desktop · Windows only — here the AI works with your cursor</translation>
    </message>
    <message>
        <source>你操作一遍，它记下来 —— 之后在这里点「▶ 运行」重放，或者交给 AI 去跑</source>
        <translation>Do it once and it is recorded — then replay it here with &quot;▶ Run&quot;, or hand it to the AI</translation>
    </message>
    <message>
        <source>这个平台没有独立桌面 —— AI 借你的光标操作</source>
        <translation>No separate desktop on this platform — the AI works with your cursor</translation>
    </message>
    <message>
        <source>AI 正在独立桌面上操作，不碰你的键鼠</source>
        <translation>The AI is working on a separate desktop, away from your mouse and keyboard</translation>
    </message>
    <message>
        <source>未运行 —— AI 可在独立桌面操作，完全不碰你的键鼠</source>
        <translation>Not running — the AI can work on a separate desktop without touching your mouse and keyboard</translation>
    </message>
    <message>
        <source>还没有录过 —— 在操作流页录第一条</source>
        <translation>Nothing recorded yet — record the first one on the Workflows page</translation>
    </message>
    <message>
        <source>录一遍，以后一键重放</source>
        <translation>Record once, replay with one click</translation>
    </message>
    <message>
        <source>桌面上没有钉图</source>
        <translation>No pins on the desktop</translation>
    </message>
    <message>
        <source>Tessary · AI 标注</source>
        <translation>Tessary · AI Annotation</translation>
    </message>
    <message>
        <source>正在 OCR 识别文字位置…</source>
        <translation>Locating text via OCR…</translation>
    </message>
    <message>
        <source>AI 推理 UI 元素分类中…</source>
        <translation>AI is classifying UI elements…</translation>
    </message>
    <message>
        <source>AI 标注需要 AI API Key，正在打开设置…</source>
        <translation>AI annotation needs an API key — opening Settings…</translation>
    </message>
    <message>
        <source>AI 没识别到关键元素 · 可在编辑器手工标注</source>
        <translation>The AI found no key elements — you can annotate manually in the editor</translation>
    </message>
    <message>
        <source>Tessary · AI 标注失败</source>
        <translation>Tessary · AI Annotation Failed</translation>
    </message>
    <message>
        <source>按 %1 截图，或右键托盘图标。</source>
        <translation>Press %1 to capture, or right-click the tray icon.</translation>
    </message>
    <message>
        <source>Tessary · 已启动</source>
        <translation>Tessary · started</translation>
    </message>
    <message>
        <source>当前系统没有可用的托盘区,Tessary 无法在后台运行。</source>
        <translation>This desktop has no system tray, so Tessary cannot run in the background.</translation>
    </message>
    <message numerus="yes">
        <source>已生成 %n 处标注 · 可在编辑器调整</source>
        <translation>
            <numerusform>%n annotation generated — adjust it in the editor</numerusform>
            <numerusform>%n annotations generated — adjust them in the editor</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>按 %1 截图 · 已还原 %n 个钉图</source>
        <translation>
            <numerusform>Press %1 to capture · %n pin restored</numerusform>
            <numerusform>Press %1 to capture · %n pins restored</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>将关闭桌面上全部 %n 张钉图，并清空已保存的会话记录。
钉图本体不会另存到磁盘，关掉就没有了。是否继续？</source>
        <translation>
            <numerusform>This closes the %n pin on the desktop and clears the saved session.
Pins aren&apos;t saved to disk on their own: once closed, they&apos;re gone. Continue?</numerusform>
            <numerusform>This closes all %n pins on the desktop and clears the saved session.
Pins aren&apos;t saved to disk on their own: once closed, they&apos;re gone. Continue?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>正在还原 %n 张钉图</source>
        <translation>
            <numerusform>Restoring %n pin</numerusform>
            <numerusform>Restoring %n pins</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已保存当前布局（%n 张）</source>
        <translation>
            <numerusform>Saved the current layout (%n pin)</numerusform>
            <numerusform>Saved the current layout (%n pins)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 天前</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 张 · %1</source>
        <translation>
            <numerusform>%n item · %1</numerusform>
            <numerusform>%n items · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个钉图在桌面上</source>
        <translation>
            <numerusform>%n pin on the desktop</numerusform>
            <numerusform>%n pins on the desktop</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已保存 · %n 步</source>
        <translation>
            <numerusform>Saved · %n step</numerusform>
            <numerusform>Saved · %n steps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已录 %n 步但写库失败，多半是名字撞了；录制仍在进行，步骤都还在</source>
        <translation>
            <numerusform>Recorded %n step but could not store it, most likely because the name is taken; the recording goes on and keeps its steps</numerusform>
            <numerusform>Recorded %n steps but could not store them, most likely because the name is taken; the recording goes on and keeps its steps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>打包里没有可导入的配置：%n 条 OAuth 档案已跳过（凭据与签发它的设备绑定，换一台机器用不了）。</source>
        <translation>
            <numerusform>No importable configs in this bundle: %n OAuth profile skipped (its credentials are bound to the device that issued them and won&apos;t work on another machine).</numerusform>
            <numerusform>No importable configs in this bundle: %n OAuth profiles skipped (their credentials are bound to the device that issued them and won&apos;t work on another machine).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>识别 %n 字符 · 已复制到剪贴板</source>
        <translation>
            <numerusform>Recognized %n char · copied to clipboard</numerusform>
            <numerusform>Recognized %n chars · copied to clipboard</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>识别 %n 字符 · 已存进历史（按设置未自动复制）</source>
        <translation>
            <numerusform>Recognized %n char · saved to history (not copied, as set)</numerusform>
            <numerusform>Recognized %n chars · saved to history (not copied, as set)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>识别 %n 字符 · 正在翻译…</source>
        <translation>
            <numerusform>Extracted %n char · translating…</numerusform>
            <numerusform>Extracted %n chars · translating…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 字符 · 已复制到剪贴板</source>
        <translation>
            <numerusform>%n char · copied to clipboard</numerusform>
            <numerusform>%n chars · copied to clipboard</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个全局热键已注册</source>
        <translation>
            <numerusform>%n global hotkey registered</numerusform>
            <numerusform>%n global hotkeys registered</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1/%n 个全局热键已注册（这个桌面平台暂不支持全局快捷键）</source>
        <translation>
            <numerusform>%1/%n global hotkey registered (this desktop platform doesn&apos;t support global hotkeys yet)</numerusform>
            <numerusform>%1/%n global hotkeys registered (this desktop platform doesn&apos;t support global hotkeys yet)</numerusform>
        </translation>
    </message>
    <message>
        <source>这段 JSON 的内容不是 ai.profile 配置的格式（%1），没法当作配置读取。</source>
        <translation>This JSON is not in the form of an ai.profile config (%1), so it can&apos;t be read as a config.</translation>
    </message>
    <message>
        <source>正在运行的 Tessary 拒绝了这个请求：%1</source>
        <translation>The running Tessary refused this request: %1</translation>
    </message>
    <message numerus="yes">
        <source> · %n 个已隐藏</source>
        <translation>
            <numerusform> · %n hidden</numerusform>
            <numerusform> · %n hidden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个钉图都已隐藏</source>
        <translation>
            <numerusform>%n pin, hidden</numerusform>
            <numerusform>All %n pins are hidden</numerusform>
        </translation>
    </message>
    <message>
        <source>清除输入</source>
        <translation>Clear</translation>
    </message>
    <message numerus="yes">
        <source>识别 %n 字符 · 已存进历史</source>
        <translation>
            <numerusform>Recognized %n char · saved to history</numerusform>
            <numerusform>Recognized %n chars · saved to history</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 字符</source>
        <translation>
            <numerusform>%n char</numerusform>
            <numerusform>%n chars</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary</name>
    <message>
        <source>没有标题或进程名包含「%1」的窗口</source>
        <translation>No window has &quot;%1&quot; in its title or process name</translation>
    </message>
    <message numerus="yes">
        <source>还有 %n 个窗口未显示 —— 在上面输入关键词筛选</source>
        <translation>
            <numerusform>%n more window not shown — type a keyword above to filter</numerusform>
            <numerusform>%n more windows not shown — type a keyword above to filter</numerusform>
        </translation>
    </message>
    <message>
        <source>所有支持的图片</source>
        <translation>All supported images</translation>
    </message>
    <message>
        <source>所有文件</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>tessary::AboutTab</name>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>构建日期</source>
        <translation>Build date</translation>
    </message>
    <message>
        <source>Qt 版本</source>
        <translation>Qt version</translation>
    </message>
    <message>
        <source>提交</source>
        <translation>Commit</translation>
    </message>
    <message>
        <source>平台</source>
        <translation>Platform</translation>
    </message>
    <message>
        <source>安装位置</source>
        <translation>Installed in</translation>
    </message>
    <message>
        <source>构建信息已复制，可以直接贴进问题反馈里。</source>
        <translation>Build information copied — paste it straight into your report.</translation>
    </message>
    <message>
        <source>整个界面、网络、SQL 与桌面集成层（动态链接）</source>
        <translation>The whole interface, networking, SQL and desktop integration (dynamically linked)</translation>
    </message>
    <message>
        <source>识别截图 / 钉图里的二维码与条码</source>
        <translation>Reads QR codes and barcodes in captures and pins</translation>
    </message>
    <message>
        <source>把本地加密用的密钥存进桌面密钥环</source>
        <translation>Keeps the key for local encryption in the desktop keyring</translation>
    </message>
    <message>
        <source>历史索引与磁盘持久化（随 Qt SQL 驱动使用）</source>
        <translation>History index and storage on disk (used through Qt&apos;s SQL driver)</translation>
    </message>
    <message>
        <source>全套界面图标的几何路径来源</source>
        <translation>Source of the geometry of every interface icon</translation>
    </message>
    <message>
        <source>本地离线文字识别引擎 tessary-ocr 的识别核心（独立进程）</source>
        <translation>The recognition core of the offline text engine tessary-ocr (separate process)</translation>
    </message>
    <message>
        <source>Tesseract 读图用的图像库（随 tessary-ocr 链接）</source>
        <translation>The image library Tesseract reads images with (linked into tessary-ocr)</translation>
    </message>
    <message>
        <source>未安装</source>
        <translation>Not installed</translation>
    </message>
    <message>
        <source>检测中…</source>
        <translation>Checking…</translation>
    </message>
    <message>
        <source>可选：装了它，录屏导出 GIF 时用它编码（独立进程调用，不随本软件分发）</source>
        <translation>Optional: when installed, GIF recordings are encoded with it (run as a separate process, not distributed with this software)</translation>
    </message>
    <message>
        <source>一台电脑上的两件事：你自己截图标注，和让 AI 替你操作这台电脑。</source>
        <translation>Two things on one computer: capturing and annotating yourself, and letting AI operate this computer for you.</translation>
    </message>
    <message>
        <source>构建信息</source>
        <translation>Build information</translation>
    </message>
    <message>
        <source>提问题时把这几行一起贴上，能省掉一轮来回。</source>
        <translation>Paste these lines with your question — it saves a round trip.</translation>
    </message>
    <message>
        <source>复制全部</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>复制全部构建信息</source>
        <translation>Copy all build information</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>检查更新只发一次 GET 请求读 update.json，请求头 User-Agent 里只有程序名和版本号，不带 cookie，也不带任何本机信息。</source>
        <translation>An update check sends one GET request for update.json; its User-Agent header holds only the program name and version — no cookies, no information about this computer.</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>相关链接</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>速查表和 MCP 接入是应用内的页面。</source>
        <translation>The cheat sheet and MCP are pages inside the app.</translation>
    </message>
    <message>
        <source>项目主页</source>
        <translation>Project home page</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Documentation</translation>
    </message>
    <message>
        <source>使用手册与 MCP 接入指南</source>
        <translation>User guide and MCP setup guide</translation>
    </message>
    <message>
        <source>快捷键速查</source>
        <translation>Shortcut Cheat Sheet</translation>
    </message>
    <message>
        <source>托盘菜单里也有</source>
        <translation>Also in the tray menu</translation>
    </message>
    <message>
        <source>MCP 接入</source>
        <translation>MCP access</translation>
    </message>
    <message>
        <source>把这台电脑接给 AI 客户端</source>
        <translation>Connect this computer to AI clients</translation>
    </message>
    <message>
        <source>开源许可</source>
        <translation>Open source licenses</translation>
    </message>
    <message>
        <source>看本页下方的「开源依赖」表 —— 每个组件的许可证类型都在那儿</source>
        <translation>See the &quot;Open source components&quot; table below — every component&apos;s license is listed there</translation>
    </message>
    <message>
        <source>开源依赖</source>
        <translation>Open source components</translation>
    </message>
    <message>
        <source>Tessary 站在这些项目肩上。gifski 是 AGPL —— 它是可选的独立程序，装了才会用，程序只以独立进程的方式调用它，不与它链接；许可证全文在 licenses 目录里，gifski 的源码见表内「源码」列。</source>
        <translation>Tessary stands on the shoulders of these projects. gifski is AGPL — it is an optional separate program, used only when installed, always run as its own process and never linked; the full license texts are in the licenses folder, and gifski&apos;s source is linked in the &quot;Source&quot; column.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>许可证</source>
        <translation>License</translation>
    </message>
    <message>
        <source>源码</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>用途</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>这一项没有可信的版本出处：Lucide 是逐个存进仓库的图标路径，不经过构建系统，填一个数字就是编的。</source>
        <translation>This entry has no trustworthy version source: Lucide is icon paths stored one by one in the repository, outside the build system, so any number would be made up.</translation>
    </message>
    <message>
        <source>打开 %1 —— gifski 的源码</source>
        <translation>Open %1 — the source of gifski</translation>
    </message>
    <message>
        <source>%1 的源码</source>
        <translation>%1 source code</translation>
    </message>
    <message>
        <source>这一项的许可证没有要求我们提供源码获取途径。想看它的源码，点下方「开源软件声明」，里面有项目主页。</source>
        <translation>This component&apos;s license does not require us to provide a way to obtain its source. To see its source, click &quot;Open Source Software Notice&quot; below — the project home page is listed there.</translation>
    </message>
    <message>
        <source>共 %1 个第三方组件 · 许可证类型见上表</source>
        <translation>%1 third-party components · licenses in the table above</translation>
    </message>
    <message>
        <source>开源软件声明</source>
        <translation>Open Source Software Notice</translation>
    </message>
    <message>
        <source>查看开源软件声明全文</source>
        <translation>View the full open source software notice</translation>
    </message>
    <message>
        <source>每个组件的声明与协议链接</source>
        <translation>Notices and license links of every component</translation>
    </message>
    <message>
        <source>还没有检查过</source>
        <translation>Never checked</translation>
    </message>
    <message>
        <source>上次检查 今天 %1</source>
        <translation>Last checked today %1</translation>
    </message>
    <message>
        <source>上次检查 %1</source>
        <translation>Last checked %1</translation>
    </message>
    <message>
        <source>更新内容：%1</source>
        <translation>What&apos;s new: %1</translation>
    </message>
    <message>
        <source>检查更新失败</source>
        <translation>Update check failed</translation>
    </message>
    <message>
        <source>当前 v%1 · %2 · %3</source>
        <translation>Current v%1 · %2 · %3</translation>
    </message>
    <message>
        <source>已是最新版本</source>
        <translation>You&apos;re up to date</translation>
    </message>
    <message>
        <source>当前 v%1 · %2</source>
        <translation>Current v%1 · %2</translation>
    </message>
    <message>
        <source>尚未检查过更新</source>
        <translation>Not checked for updates yet</translation>
    </message>
    <message>
        <source>正在检查更新</source>
        <translation>Checking for updates</translation>
    </message>
    <message>
        <source>当前 v%1 · 正在读取 update.json。</source>
        <translation>Current v%1 · reading update.json.</translation>
    </message>
    <message>
        <source>有新版本 v%1</source>
        <translation>New version v%1</translation>
    </message>
    <message>
        <source>新版本已下载</source>
        <translation>New version downloaded</translation>
    </message>
    <message>
        <source>当前 v%1 · %2 · 安装包已放在下载位置，需要你自己安装。</source>
        <translation>Current v%1 · %2 · the package is in the download folder; install it yourself.</translation>
    </message>
</context>
<context>
    <name>tessary::AiActionOverlay</name>
    <message>
        <source>你正在操作 · AI 已暂停 %1s</source>
        <translation>You are operating · AI paused %1s</translation>
    </message>
    <message>
        <source>你正在操作 · AI 已暂停</source>
        <translation>You are operating · AI paused</translation>
    </message>
    <message>
        <source>像素点击</source>
        <translation>Click by pixel</translation>
    </message>
    <message>
        <source>点击</source>
        <translation>Click</translation>
    </message>
    <message>
        <source>输入</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>滚动到可见</source>
        <translation>Scroll into view</translation>
    </message>
    <message>
        <source>点击文字</source>
        <translation>Click text</translation>
    </message>
    <message>
        <source>点击文字(OCR)</source>
        <translation>Click text (OCR)</translation>
    </message>
    <message>
        <source>双击</source>
        <translation>Double-click</translation>
    </message>
    <message>
        <source>右键点击</source>
        <translation>Right-click</translation>
    </message>
    <message>
        <source>移动鼠标</source>
        <translation>Move mouse</translation>
    </message>
    <message>
        <source>拖拽</source>
        <translation>Drag</translation>
    </message>
    <message>
        <source>滚动</source>
        <translation>Scroll</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Press key</translation>
    </message>
    <message>
        <source>激活窗口</source>
        <translation>Activate window</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Launch</translation>
    </message>
    <message>
        <source>关闭弹窗</source>
        <translation>Dismiss dialog</translation>
    </message>
    <message>
        <source>处理文件框</source>
        <translation>Handle file dialog</translation>
    </message>
    <message>
        <source>选中文字</source>
        <translation>Select text</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Internal error</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
</context>
<context>
    <name>tessary::AiAnnotateService</name>
    <message>
        <source>空图像</source>
        <translation>The picture is empty</translation>
    </message>
    <message>
        <source>已有标注任务进行中</source>
        <translation>An annotation is already running</translation>
    </message>
    <message>
        <source>未配置 AI API Key — 请打开设置 · AI 填入</source>
        <translation>No AI API key set — open Settings · AI and enter one</translation>
    </message>
    <message>
        <source>AI 返回内容无法解析为标注 JSON,请重试</source>
        <translation>The AI&apos;s answer could not be read as annotation JSON; please try again</translation>
    </message>
    <message>
        <source>AI 标注已取消</source>
        <translation>AI annotation cancelled</translation>
    </message>
</context>
<context>
    <name>tessary::AiApiService</name>
    <message>
        <source>未配置 API Key — 请打开设置 · AI 填入</source>
        <translation>No API key set — open Settings · AI and enter one</translation>
    </message>
    <message>
        <source>未配置 API endpoint</source>
        <translation>No API endpoint set</translation>
    </message>
    <message>
        <source>API Key 不会经明文 http 发往 %1 —— 请改用 https</source>
        <translation>The API key is not sent over plain http to %1 — please use https</translation>
    </message>
    <message>
        <source>连接在一个事件中途断开,回答不完整</source>
        <translation>The connection broke off in the middle of an event; the answer is incomplete</translation>
    </message>
    <message>
        <source>连接超时:%1 秒没有收到任何数据</source>
        <translation>Timed out: no data arrived for %1 s</translation>
    </message>
    <message>
        <source>

提示:聊天模型可能未设置,或填了该服务商不支持的模型名。请打开「设置 · AI」在「聊天模型」里选一个当前服务商支持的模型。</source>
        <translation>

Hint: the chat model may not be set, or it names a model this provider does not offer. Open &quot;Settings · AI&quot; and pick a model of the current provider under &quot;Chat model&quot;.</translation>
    </message>
    <message>
        <source>AI 请求失败 · %1 (HTTP %2)%3%4</source>
        <translation>AI request failed · %1 (HTTP %2)%3%4</translation>
    </message>
    <message>
        <source>AI endpoint 配错了 — 返回的是网页 HTML 而非 API 响应。
当前 endpoint: %1
请打开「设置 · AI」填入正确的 API endpoint:
• Anthropic Messages: %2
• OpenAI Chat Completions: %3
中转/代理服务须填对路径,通常包含 /v1/messages 或 /v1/chat/completions
(留空则按 Provider 默认值)</source>
        <translation>The AI endpoint is wrong — it returned a web page (HTML), not an API response.
Current endpoint: %1
Open &quot;Settings · AI&quot; and enter the right API endpoint:
• Anthropic Messages: %2
• OpenAI Chat Completions: %3
A relay or proxy service needs the right path, usually containing /v1/messages or /v1/chat/completions
(Leave it empty for the provider&apos;s default)</translation>
    </message>
    <message>
        <source>(默认)</source>
        <translation>(default)</translation>
    </message>
    <message>
        <source>AI 流没有文本内容 (HTTP %1, model=%2)</source>
        <translation>The AI stream carried no text (HTTP %1, model=%2)</translation>
    </message>
    <message>
        <source> · 未消化 SSE 残留:%1</source>
        <translation> · unread SSE remainder: %1</translation>
    </message>
    <message>
        <source>
请检查:① 模型是否支持 Vision(claude-sonnet-4 / claude-opus-4 / gpt-4o)② API Key 是否有效有余额 ③ 设置 · AI Provider 是否与 endpoint/key 匹配</source>
        <translation>
Please check: ① the model supports vision (claude-sonnet-4 / claude-opus-4 / gpt-4o) ② the API key is valid and has credit ③ the provider in Settings · AI matches the endpoint and key</translation>
    </message>
    <message>
        <source>连接在回答完成前关闭,回答不完整</source>
        <translation>The connection closed before the answer was complete; the answer is incomplete</translation>
    </message>
    <message>
        <source>AI 服务的回答不是预期的流式格式 (HTTP %1, endpoint=%2):%3
请检查「设置 · AI」里的地址和服务商是否与该服务匹配(协议不同的服务返回的流也不同)</source>
        <translation>The AI service did not answer with the expected stream (HTTP %1, endpoint=%2): %3
Check that the address and the provider in &quot;Settings · AI&quot; match this service (services of another protocol answer with another stream)</translation>
    </message>
    <message>
        <source>(空)</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>AI 的回答超过了 %1 个字符的上限,已停止接收;收到的部分保留</source>
        <translation>The AI&apos;s answer passed the limit of %1 characters; receiving stopped and what arrived is kept</translation>
    </message>
    <message>
        <source>AI 服务发来的一个事件不是有效的 UTF-8 文本,无法解码;回答在这里中断,不完整</source>
        <translation>The AI service sent an event that is not valid UTF-8 text and cannot be decoded; the answer breaks off here and is incomplete</translation>
    </message>
    <message>
        <source>AI 的回答过了 %1 分钟还没有结束,已停止接收</source>
        <translation>The AI&apos;s answer had not finished after %1 min; receiving stopped</translation>
    </message>
    <message>
        <source>AI 的回答过了 %1 秒还没有结束,已停止接收</source>
        <translation>The AI&apos;s answer had not finished after %1 s; receiving stopped</translation>
    </message>
    <message>
        <source>连接超时:%1 秒没有收到新的内容,回答不完整</source>
        <translation>Connection timed out: nothing new arrived for %1 s; the answer is incomplete</translation>
    </message>
    <message>
        <source> · 服务要求 %1 秒后再试,已重试 %2 次</source>
        <translation> · the service asked to try again in %1 s; tried again %2 times</translation>
    </message>
    <message>
        <source> · 服务要求 %1 秒后再试,超过了自动重试最多等待的 %2 秒</source>
        <translation> · the service asked to try again in %1 s, longer than automatic retries wait (at most %2 s)</translation>
    </message>
    <message>
        <source>AI 请求失败 · %1 (HTTP %2)</source>
        <translation>AI request failed · %1 (HTTP %2)</translation>
    </message>
    <message>
        <source>AI 服务发来数据的速度远超读取的速度,已停止接收;收到的部分保留</source>
        <translation>The AI service sends far faster than its answer can be read; receiving stopped and what arrived is kept</translation>
    </message>
</context>
<context>
    <name>tessary::AiChatBubble</name>
    <message>
        <source>问 AI 关于这张图</source>
        <translation>Ask AI about this image</translation>
    </message>
    <message>
        <source>点击下方按钮开始 · Esc 关闭</source>
        <translation>Click a button below to start · Esc to close</translation>
    </message>
    <message>
        <source>解释</source>
        <translation>Explain</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>总结</source>
        <translation>Summarize</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>停止生成</source>
        <translation>Stop generating</translation>
    </message>
    <message>
        <source>详细解释这张图里的内容。如果是代码,逐行说明;如果是报错,定位原因;如果是 UI,描述结构和交互。</source>
        <translation>Explain this image in detail. If it is code, walk through it line by line; if it is an error, pinpoint the cause; if it is a UI, describe its structure and interactions.</translation>
    </message>
    <message>
        <source>把图中所有文字翻译成中文(若图中是中文则翻译成英文)。仅输出译文,保持原始换行,不要解释。</source>
        <translation>Translate all text in the image into Chinese (or into English if the text is already Chinese). Output the translation only, keep the original line breaks, and add no commentary.</translation>
    </message>
    <message>
        <source>用 3-5 句话总结这张图的核心信息。要点先行,不要废话。</source>
        <translation>Summarize the key information in this image in 3-5 sentences. Lead with the main point and skip the filler.</translation>
    </message>
    <message>
        <source>提取图中所有可见文字,按原始排版返回。仅返回文字本身,不要任何说明。</source>
        <translation>Extract all visible text from the image, preserving the original layout. Return the text only, with no commentary.</translation>
    </message>
    <message>
        <source>请描述这张图。</source>
        <translation>Describe this image.</translation>
    </message>
    <message>
        <source>Tessary · 需要 AI Key</source>
        <translation>Tessary · API Key Required</translation>
    </message>
    <message>
        <source>请先在设置中填入 API Key</source>
        <translation>Please enter an API key in Settings first</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关闭这个 AI 气泡</source>
        <translation>Close this AI bubble</translation>
    </message>
</context>
<context>
    <name>tessary::AiChatDialog</name>
    <message>
        <source>AI 对话</source>
        <translation>AI chat</translation>
    </message>
    <message>
        <source>点击查看大图</source>
        <translation>Click to view full size</translation>
    </message>
    <message>
        <source>当前截图.png</source>
        <translation>current.png</translation>
    </message>
    <message>
        <source>%1 × %2 · 点击大图</source>
        <translation>%1 × %2 · click to enlarge</translation>
    </message>
    <message>
        <source>已排队，本轮回复结束后自动发送</source>
        <translation>Queued. It will be sent when this reply finishes</translation>
    </message>
    <message>
        <source>已授权操作电脑，请继续。</source>
        <translation>Computer control is allowed now, please continue.</translation>
    </message>
    <message>
        <source>询问 AI 关于此截图</source>
        <translation>Ask AI About This Screenshot</translation>
    </message>
    <message>
        <source>●  流式接收中</source>
        <translation>●  Streaming…</translation>
    </message>
    <message>
        <source>复制全部对话</source>
        <translation>Copy the whole conversation</translation>
    </message>
    <message>
        <source>打开 AI 设置</source>
        <translation>Open AI settings</translation>
    </message>
    <message>
        <source>MCP · 外部 AI 客户端接入</source>
        <translation>MCP · connect an external AI client</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>新对话</source>
        <translation>New chat</translation>
    </message>
    <message>
        <source>搜索历史对话标题…</source>
        <translation>Search titles…</translation>
    </message>
    <message>
        <source>追加截图</source>
        <translation>Attach a capture</translation>
    </message>
    <message>
        <source>截一张图作为附件加进当前对话；右键从截图历史里选</source>
        <translation>Take a capture and attach it to this conversation; right-click to pick one from history</translation>
    </message>
    <message>
        <source>从截图历史里选一张…</source>
        <translation>Pick one from capture history…</translation>
    </message>
    <message>
        <source>搜本对话</source>
        <translation>Search this conversation</translation>
    </message>
    <message>
        <source>折叠全部过程</source>
        <translation>Collapse all steps</translation>
    </message>
    <message>
        <source>把对话里每张回复卡片的执行过程都收起来</source>
        <translation>Collapse the steps in every reply of this conversation</translation>
    </message>
    <message>
        <source>无图</source>
        <translation>No image</translation>
    </message>
    <message>
        <source>（未附截图）</source>
        <translation>(no screenshot attached)</translation>
    </message>
    <message>
        <source>先点右边的「追加截图」截一张，再问 AI</source>
        <translation>Attach a capture, then ask</translation>
    </message>
    <message>
        <source>已附加截图，将随下一条消息发送</source>
        <translation>Capture attached — it will be sent with your next message</translation>
    </message>
    <message>
        <source>移除附图</source>
        <translation>Remove attachment</translation>
    </message>
    <message>
        <source>问点什么…（Shift+Enter 换行，Enter 发送）</source>
        <translation>Ask anything… (Shift+Enter for newline, Enter to send)</translation>
    </message>
    <message>
        <source>发送 (Enter)</source>
        <translation>Send (Enter)</translation>
    </message>
    <message>
        <source>停止接收</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>带上当前屏幕</source>
        <translation>Attach the current screen</translation>
    </message>
    <message>
        <source>不用框选，直接把当前整屏作为附件带上</source>
        <translation>Attach the whole current screen without picking a region</translation>
    </message>
    <message>
        <source>0 token · 预计 ¥0.00</source>
        <translation>0 tokens · ¥0.00 est.</translation>
    </message>
    <message>
        <source>已授权 · 剩 %1</source>
        <translation>Armed · %1 left</translation>
    </message>
    <message>
        <source>AI 现在可以点击、移动鼠标和滚动（本机不能替它打字或按键）。再点一次立刻收回；首页的自动化提示条和「MCP 接入」页也能随时收回。这份授权对外部 MCP 客户端同样生效。</source>
        <translation>The AI can now click, move the mouse and scroll (typing and key presses are not available on this system). Click again to revoke at once; the automation banner on the Start page and the MCP page can revoke it too. External MCP clients are covered by the same permission.</translation>
    </message>
    <message>
        <source>允许操作电脑</source>
        <translation>Allow computer control</translation>
    </message>
    <message>
        <source>授权 AI 操作鼠标键盘（限时，过期自动收回）</source>
        <translation>Let the AI use the mouse (time-limited, revoked automatically when it expires)</translation>
    </message>
    <message>
        <source>还没有截图历史</source>
        <translation>No captures yet</translation>
    </message>
    <message>
        <source>先截几张图，这里就能直接挑了。</source>
        <translation>Take a few screenshots and you can pick them right here.</translation>
    </message>
    <message>
        <source>选一张加进对话</source>
        <translation>Pick one to add to the conversation</translation>
    </message>
    <message>
        <source>点一张即可加入；按 Esc 取消</source>
        <translation>Click one to add it; press Esc to cancel</translation>
    </message>
    <message>
        <source>这张图打不开</source>
        <translation>This image cannot be opened</translation>
    </message>
    <message>
        <source>（无标题）</source>
        <translation>(Untitled)</translation>
    </message>
    <message>
        <source>重命名…</source>
        <translation>Rename…</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>重命名对话</source>
        <translation>Rename conversation</translation>
    </message>
    <message>
        <source>新标题：</source>
        <translation>New title:</translation>
    </message>
    <message>
        <source>当前没有可复制的对话</source>
        <translation>There is no conversation to copy</translation>
    </message>
    <message>
        <source>你</source>
        <translation>You</translation>
    </message>
    <message>
        <source>（自定义服务）</source>
        <translation>(custom service)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>%1 token · 预计 ¥%2</source>
        <translation>%1 tokens · ¥%2 est.</translation>
    </message>
    <message>
        <source>Provider 配置档 —— 在 设置 · AI 里增删改</source>
        <translation>Provider profiles — add, edit and remove them in Settings · AI</translation>
    </message>
    <message>
        <source>模型</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>AI 设置</source>
        <translation>AI Settings</translation>
    </message>
    <message>
        <source>（未配置 Provider）</source>
        <translation>(No provider configured)</translation>
    </message>
    <message>
        <source>（在 AI 设置里填模型名）</source>
        <translation>(Enter a model name in AI Settings)</translation>
    </message>
    <message>
        <source>流式接收中 · %1</source>
        <translation>Streaming · %1</translation>
    </message>
    <message>
        <source>本次请求将发送到 %1</source>
        <translation>This request will be sent to %1</translation>
    </message>
    <message>
        <source>我能帮你操作这台电脑</source>
        <translation>I can operate this computer for you</translation>
    </message>
    <message>
        <source>还没配置 API Key —— 现在发消息只会收到一条报错。</source>
        <translation>No API key yet — a message sent now only gets an error back.</translation>
    </message>
    <message>
        <source>去配置</source>
        <translation>Set up</translation>
    </message>
    <message>
        <source>截图标注、识别文字、打开程序、操作软件窗口 —— 说一句就行</source>
        <translation>Capture and annotate, read text, launch programs, drive app windows — just ask</translation>
    </message>
    <message>
        <source>截图标注</source>
        <translation>Capture and annotate</translation>
    </message>
    <message>
        <source>截图并圈重点</source>
        <translation>Capture and highlight</translation>
    </message>
    <message>
        <source>帮我截一张图，并圈出其中的重点</source>
        <translation>Take a screenshot and circle the important parts</translation>
    </message>
    <message>
        <source>打开程序</source>
        <translation>Launch a program</translation>
    </message>
    <message>
        <source>启动应用/网址</source>
        <translation>Open an app or URL</translation>
    </message>
    <message>
        <source>打开浏览器并访问百度</source>
        <translation>Open a browser and go to Baidu</translation>
    </message>
    <message>
        <source>操作软件</source>
        <translation>Drive an app</translation>
    </message>
    <message>
        <source>找人并发消息</source>
        <translation>Find a contact and send a message</translation>
    </message>
    <message>
        <source>在 QQ 里找到我的好友，给他发一句&quot;你好&quot;</source>
        <translation>Find my friend in QQ and send them a &quot;hello&quot;</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Recognize text</translation>
    </message>
    <message>
        <source>屏幕 OCR</source>
        <translation>Screen OCR</translation>
    </message>
    <message>
        <source>识别当前屏幕上的文字内容（OCR）</source>
        <translation>Read the text currently on screen (OCR)</translation>
    </message>
    <message>
        <source>翻译内容</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>截图翻译</source>
        <translation>Translate a capture</translation>
    </message>
    <message>
        <source>把这张截图里的文字翻译成中文</source>
        <translation>Translate the text in this screenshot into Chinese</translation>
    </message>
    <message>
        <source>总结要点</source>
        <translation>Summarize</translation>
    </message>
    <message>
        <source>提炼关键信息</source>
        <translation>Pull out the key points</translation>
    </message>
    <message>
        <source>用 3-5 条要点总结这张截图的关键信息</source>
        <translation>Summarize the key information in this screenshot in 3-5 bullet points</translation>
    </message>
    <message numerus="yes">
        <source>%1  ·  %n 条</source>
        <translation>
            <numerusform>%1  ·  %n message</numerusform>
            <numerusform>%1  ·  %n messages</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已复制 %n 条对话</source>
        <translation>
            <numerusform>Copied %n message</numerusform>
            <numerusform>Copied %n messages</numerusform>
        </translation>
    </message>
    <message>
        <source>【语言】
用用户的语言回答:用户用中文写,你就用简体中文回答;用户用其他语言写,就用英文回答。开场白、说明、每一步进度、调用工具前的解释、报错解读、最终总结都用这种语言。
- 程序名 / 按钮名 / 代码 / 文件路径这类专有名词可保留原文。
- 工具返回的其他语言的结果,用回答的语言转述,不要原样照抄。
</source>
        <translation>[Language]
Answer in English, the language of the user&apos;s interface: the opening, explanations, every progress step, what you say before calling a tool, your reading of errors and the final summary. Names of programs and buttons, code and file paths may stay as they are.
- Results that tools return in another language are restated in English, not copied as they are.
</translation>
    </message>
    <message>
        <source>【结尾再强调一次 — 语言】
从第一句开始就用用户的语言:用户写中文就用简体中文,否则用英文。
</source>
        <translation>[Once more, the language]
Answer in English from the very first sentence.
</translation>
    </message>
    <message>
        <source>给 AI 的消息</source>
        <translation>Message to the AI</translation>
    </message>
    <message>
        <source>打开 AI 设置，填上服务的 API Key</source>
        <translation>Opens the AI settings to enter the service&apos;s API key</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>AI 服务配置档</source>
        <translation>AI service profile</translation>
    </message>
    <message>
        <source>这次对话用哪个模型回答</source>
        <translation>The model that answers in this conversation</translation>
    </message>
    <message>
        <source>打开设置里的 AI 页</source>
        <translation>Opens the AI tab of the settings</translation>
    </message>
    <message>
        <source>下一条消息不带这张截图</source>
        <translation>The next message goes without this screenshot</translation>
    </message>
    <message>
        <source>Enter 发送，Shift+Enter 换行</source>
        <translation>Enter sends, Shift+Enter starts a new line</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>把消息发给 AI（Enter）</source>
        <translation>Sends the message to the AI (Enter)</translation>
    </message>
    <message>
        <source>不再接收 AI 正在写的回答</source>
        <translation>Stops receiving the answer the AI is writing</translation>
    </message>
    <message>
        <source>搜索历史对话</source>
        <translation>Search past conversations</translation>
    </message>
    <message>
        <source>在本对话里搜索</source>
        <translation>Search this conversation</translation>
    </message>
    <message>
        <source>(新对话)</source>
        <translation>(New chat)</translation>
    </message>
</context>
<context>
    <name>tessary::AiChatSession</name>
    <message>
        <source>&gt; 说明:当前是 OpenAI 模型(Chat Completions 路径),不会调用 Tessary 的截图/历史/标注工具。如需工具能力,可:① 切到 Anthropic Claude 模型;② 或在「设置 · AI」开启「OpenAI 走 Responses API」开关。

</source>
        <translation>&gt; Note: this is an OpenAI model on the Chat Completions path, so it will not call Tessary&apos;s screenshot, history or annotation tools. To use tools: ① switch to an Anthropic Claude model; ② or turn on &quot;Use the Responses API for OpenAI&quot; in &quot;Settings · AI&quot;.

</translation>
    </message>
    <message numerus="yes">
        <source>&gt; 说明：对话已经很长，这次省略了较早的 %n 条消息，模型看不到它们了。要引用前面的内容，请把关键信息重新说一遍。

</source>
        <translation>
            <numerusform>&gt; Note: this conversation is long, so the earliest message was left out and the model can no longer see it. Restate anything important from earlier.

</numerusform>
            <numerusform>&gt; Note: this conversation is long, so the earliest %n messages were left out and the model can no longer see them. Restate anything important from earlier.

</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary::AiTab</name>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>只影响 OpenAI 兼容协议的服务。</source>
        <translation>Only affects services using the OpenAI-compatible protocol.</translation>
    </message>
    <message>
        <source>OpenAI 兼容服务走 Responses API</source>
        <translation>Use the Responses API for OpenAI-compatible services</translation>
    </message>
    <message>
        <source>开启后走 /responses，才有完整的多步工具调用（「让 AI 操作这台电脑」依赖它）。多数中转只实现了 /chat/completions，开了会 404 —— 这时「获取」依旧是绿的，因为它只查模型清单。</source>
        <translation>When on, requests go to /responses, which enables full multi-step tool use (&quot;let AI operate this computer&quot; depends on it). Most relays only implement /chat/completions and will return 404 — &quot;Fetch&quot; still succeeds then, because it only lists models.</translation>
    </message>
    <message>
        <source>打开 AI 对话页…</source>
        <translation>Open the AI chat page…</translation>
    </message>
    <message>
        <source>立即打开 AI 对话页测试当前配置</source>
        <translation>Open the AI chat page now to test this profile</translation>
    </message>
</context>
<context>
    <name>tessary::AnnotateOverlay</name>
    <message>
        <source>Tessary · 屏幕批注</source>
        <translation>Tessary · Screen annotation</translation>
    </message>
    <message>
        <source>没有运行合成管理器：在打开时定格的桌面画面上批注。在实时桌面上批注和“指针”穿透模式需要合成管理器（如 picom）。</source>
        <translation>No compositing manager is running: you are drawing over a still of the desktop taken when annotation opened. Drawing over the live desktop and the pass-through “Pointer” mode need a compositing manager (such as picom).</translation>
    </message>
</context>
<context>
    <name>tessary::AnnotateToolbar</name>
    <message>
        <source>颜色 · 点击循环，悬浮选色</source>
        <translation>Color · click to cycle, hover to pick</translation>
    </message>
    <message>
        <source>变细</source>
        <translation>Thinner</translation>
    </message>
    <message>
        <source>变粗</source>
        <translation>Thicker</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>撤销 (Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>重做 (Ctrl+Y)</source>
        <translation>Redo (Ctrl+Y)</translation>
    </message>
    <message>
        <source>清屏</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清除全部批注 (C)</source>
        <translation>Clear all annotations (C)</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>退出屏幕批注 (Esc)</source>
        <translation>Exit screen annotation (Esc)</translation>
    </message>
    <message>
        <source>指针</source>
        <translation>Pointer</translation>
    </message>
    <message>
        <source>指针(鼠标穿透到桌面,批注仍可见)</source>
        <translation>Pointer (clicks pass through to the desktop, annotations stay visible)</translation>
    </message>
    <message>
        <source> · 点击落字，回车或点别处提交</source>
        <translation> · click to place text; Enter or a click elsewhere commits it</translation>
    </message>
</context>
<context>
    <name>tessary::AtomicFile</name>
    <message>
        <source>磁盘已满</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>超出了磁盘配额</source>
        <translation>The disk quota is exceeded</translation>
    </message>
    <message>
        <source>所在的磁盘是只读的</source>
        <translation>The disk is read-only</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>No permission to write</translation>
    </message>
    <message>
        <source>读写磁盘时出错</source>
        <translation>An error reading or writing the disk</translation>
    </message>
    <message>
        <source>文件名太长</source>
        <translation>The file name is too long</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>The folder does not exist</translation>
    </message>
    <message>
        <source>文件超过了这个磁盘允许的大小</source>
        <translation>The file is larger than this disk allows</translation>
    </message>
    <message>
        <source>临时文件名都被占用</source>
        <translation>every temporary file name is taken</translation>
    </message>
</context>
<context>
    <name>tessary::AudioLevelBar</name>
    <message>
        <source>录音电平 —— 有声音时会跳动。一直是平的就说明没采到声音</source>
        <translation>Recording level — it moves when there is sound. A flat line means nothing is being picked up</translation>
    </message>
</context>
<context>
    <name>tessary::BeautifyBar</name>
    <message>
        <source>出图美化</source>
        <translation>Export styling</translation>
    </message>
    <message>
        <source>已开启</source>
        <translation>On</translation>
    </message>
    <message>
        <source>已关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>圆角</source>
        <translation>Rounded corners</translation>
    </message>
    <message>
        <source>半径</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>边框</source>
        <translation>Border</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>选择边框颜色</source>
        <translation>Choose border color</translation>
    </message>
    <message>
        <source>边框宽度</source>
        <translation>Border width</translation>
    </message>
    <message>
        <source>阴影</source>
        <translation>Shadow</translation>
    </message>
    <message>
        <source>强度</source>
        <translation>Strength</translation>
    </message>
</context>
<context>
    <name>tessary::CaptureManager</name>
    <message>
        <source>Tessary · 保存失败</source>
        <translation>Tessary · Save failed</translation>
    </message>
    <message>
        <source>截图 %1×%2 已就绪</source>
        <translation>Screenshot %1×%2 is ready</translation>
    </message>
    <message>
        <source> · 已复制到剪贴板</source>
        <translation> · copied to clipboard</translation>
    </message>
    <message>
        <source> · 已保存</source>
        <translation> · saved</translation>
    </message>
    <message>
        <source>Tessary · 已保存</source>
        <translation>Tessary · Saved</translation>
    </message>
    <message>
        <source>%1 · 点击打开位置</source>
        <translation>%1 · click to open location</translation>
    </message>
    <message>
        <source>保存截图</source>
        <translation>Save Screenshot</translation>
    </message>
    <message>
        <source>%1 · 图像已放到剪贴板</source>
        <translation>%1 · the image is on the clipboard</translation>
    </message>
    <message>
        <source>Tessary · 延时截图</source>
        <translation>Tessary · Delayed Capture</translation>
    </message>
    <message>
        <source>● 录 MP4  Enter</source>
        <translation>● Record MP4  Enter</translation>
    </message>
    <message>
        <source>录 GIF</source>
        <translation>Record GIF</translation>
    </message>
    <message>
        <source>● 录 GIF  Enter</source>
        <translation>● Record GIF  Enter</translation>
    </message>
    <message>
        <source>录 MP4</source>
        <translation>Record MP4</translation>
    </message>
    <message>
        <source>▼ 开始滚动截图  Enter</source>
        <translation>▼ Start scrolling capture  Enter</translation>
    </message>
    <message>
        <source>Tessary · 没记进历史</source>
        <translation>Tessary · Not added to history</translation>
    </message>
    <message>
        <source>这张截图没能记进历史：%1</source>
        <translation>This capture could not be added to the history: %1</translation>
    </message>
    <message>
        <source>截图文件已保存到 %1，但没能记进历史：%2</source>
        <translation>The capture was saved to %1 but could not be added to the history: %2</translation>
    </message>
    <message numerus="yes">
        <source>将在 %n 秒后开始截图</source>
        <translation>
            <numerusform>Capture will start in %n second</numerusform>
            <numerusform>Capture will start in %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary::CaptureOverlay</name>
    <message>
        <source>点击锁定窗口</source>
        <translation>Click to lock this window</translation>
    </message>
    <message>
        <source>点击锁定 · 滚轮换范围</source>
        <translation>Click to lock · scroll to change scope</translation>
    </message>
    <message>
        <source>拖动鼠标选择截图区域 · Esc 取消</source>
        <translation>Drag to select the capture region · Esc to cancel</translation>
    </message>
    <message>
        <source>拖动鼠标选择区域 · Esc 取消</source>
        <translation>Drag to select a region · Esc to cancel</translation>
    </message>
    <message>
        <source>✓ 确认  Enter</source>
        <translation>✓ Confirm  Enter</translation>
    </message>
    <message>
        <source>× 取消  Esc</source>
        <translation>× Cancel  Esc</translation>
    </message>
    <message>
        <source>输入文字</source>
        <translation>Enter text</translation>
    </message>
    <message>
        <source>输入标注文字</source>
        <translation>Enter annotation text</translation>
    </message>
    <message>
        <source>Shift 切换格式</source>
        <translation>Shift to switch format</translation>
    </message>
    <message>
        <source>C 复制色值</source>
        <translation>C to copy the color value</translation>
    </message>
    <message>
        <source>已复制 %1</source>
        <translation>Copied %1</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>切换工具</source>
        <translation>Switch tool</translation>
    </message>
    <message>
        <source>ⓘ  已选 %1×%2 px</source>
        <translation>ⓘ  Selected %1×%2 px</translation>
    </message>
    <message>
        <source>标注已清除 · Ctrl+Z 找回</source>
        <translation>Annotations cleared · Ctrl+Z brings them back</translation>
    </message>
    <message>
        <source>已找回之前的选区和标注</source>
        <translation>The earlier selection and its annotations are back</translation>
    </message>
    <message>
        <source>选区留在这块屏幕上 · 另一块屏幕请另外截取</source>
        <translation>The selection stays on this screen · capture the other screen on its own</translation>
    </message>
    <message>
        <source>Tessary · 复制失败</source>
        <translation>Tessary · Copy Failed</translation>
    </message>
</context>
<context>
    <name>tessary::CaptureTab</name>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>上中</source>
        <translation>Top center</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左中</source>
        <translation>Middle left</translation>
    </message>
    <message>
        <source>居中</source>
        <translation>Center</translation>
    </message>
    <message>
        <source>右中</source>
        <translation>Middle right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>下中</source>
        <translation>Bottom center</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>按下截图热键</source>
        <translation>Press the capture hotkey</translation>
    </message>
    <message>
        <source>框选</source>
        <translation>Select a region</translation>
    </message>
    <message>
        <source>标注</source>
        <translation>Annotate</translation>
    </message>
    <message>
        <source>复制 / 保存</source>
        <translation>Copy / save</translation>
    </message>
    <message>
        <source>进历史</source>
        <translation>Add to history</translation>
    </message>
    <message>
        <source>本页配置「复制 / 保存」及之后的每一段</source>
        <translation>This page configures &quot;Copy / save&quot; and every step after it</translation>
    </message>
    <message>
        <source>保存与输出</source>
        <translation>Saving &amp; output</translation>
    </message>
    <message>
        <source>默认格式</source>
        <translation>Default format</translation>
    </message>
    <message>
        <source>PNG 无损但体积大；JPG 体积小得多，代价是每存一次都再糊一点；BMP 完全不压缩，只在要喂给老程序时才用。</source>
        <translation>PNG is lossless but large; JPG is far smaller, at the cost of a little more blur on every save; BMP is not compressed at all and is only worth it for feeding old programs.</translation>
    </message>
    <message>
        <source>JPG 质量</source>
        <translation>JPG quality</translation>
    </message>
    <message>
        <source>文件命名</source>
        <translation>File naming</translation>
    </message>
    <message>
        <source>可用变量：</source>
        <translation>Available variables:</translation>
    </message>
    <message>
        <source>  %source%  截图方式（Region / Ai / Ocr …）</source>
        <translation>  %source%  how it was captured (Region / Ai / Ocr …)</translation>
    </message>
    <message>
        <source>  %app%     当前程序名（这个桌面上读不到，展开为空）</source>
        <translation>  %app%     active application name (not available on this desktop, expands to nothing)</translation>
    </message>
    <message>
        <source>  %title%   当前窗口标题</source>
        <translation>  %title%   active window title</translation>
    </message>
    <message>
        <source>  %seq%     序号</source>
        <translation>  %seq%     sequence number</translation>
    </message>
    <message>
        <source>非法字符会被自动去掉；重名自动加序号。</source>
        <translation>Illegal characters are stripped automatically; duplicate names get a number appended.</translation>
    </message>
    <message>
        <source>默认保存目录</source>
        <translation>Default save folder</translation>
    </message>
    <message>
        <source>空 = ~/图片/Tessary/</source>
        <translation>Empty = ~/Pictures/Tessary/</translation>
    </message>
    <message>
        <source>选择…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Watermark</translation>
    </message>
    <message>
        <source>水印在截图确定的那一瞬间就烙进像素里，不可逆：复制到剪贴板的、自动保存的、进历史的都会带上。</source>
        <translation>The watermark is burnt into the pixels the moment a capture is confirmed and cannot be undone: what is copied to the clipboard, saved automatically or added to history all carries it.</translation>
    </message>
    <message>
        <source>启用水印</source>
        <translation>Enable watermark</translation>
    </message>
    <message>
        <source>默认关。开启后所有输出路径一视同仁 —— 因为开它的意图通常就是「我发出去的图都要有标记」，而发出去最常见的路径正是复制粘贴。</source>
        <translation>Off by default. When on, every output path is treated the same — whoever turns it on usually wants every image they send out to be marked, and the most common way out is copy and paste.</translation>
    </message>
    <message>
        <source>水印文字</source>
        <translation>Watermark text</translation>
    </message>
    <message>
        <source>支持与文件命名同一套变量（%date% 等），展开规则见上面那张卡的说明。</source>
        <translation>Supports the same variables as file naming (%date% and so on); see the card above for how they expand.</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>九宫格锚点，距边缘固定留 12px 安全边距。config.ini 里存的是枚举名（BottomRight）不是数字 —— 一眼看懂，也不怕以后加位置时序号错位。</source>
        <translation>One of nine anchors, always 12 px from the edge. config.ini stores the anchor&apos;s name (BottomRight), not a number — readable at a glance, and adding positions later cannot shift the numbers.</translation>
    </message>
    <message>
        <source>不透明度</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>低于 20% 在浅色截图上基本看不见。</source>
        <translation>Below 20% it is barely visible on light captures.</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>逻辑像素。高 DPI 屏上会按 DPR 放大绘制，不会糊。</source>
        <translation>Logical pixels. On high-DPI screens it is drawn scaled by the device pixel ratio, so it stays sharp.</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>带一层同色描边保证在深浅两种底上都读得出。它不是设计令牌 —— 水印是烙进你图片的内容，不随亮/暗主题翻。</source>
        <translation>A same-colour outline keeps it readable on light and dark backgrounds. It is not a theme colour — the watermark is part of your image and does not flip with the light or dark theme.</translation>
    </message>
    <message>
        <source>水印颜色</source>
        <translation>Watermark colour</translation>
    </message>
    <message>
        <source>截图行为</source>
        <translation>Capture behavior</translation>
    </message>
    <message>
        <source>框选确认之后立刻发生的几件事。</source>
        <translation>What happens right after a selection is confirmed.</translation>
    </message>
    <message>
        <source>截图后自动复制到剪贴板</source>
        <translation>Auto-copy to clipboard after capture</translation>
    </message>
    <message>
        <source>最高频路径：截完直接 Ctrl+V 粘进聊天窗口 / 文档。</source>
        <translation>The most common path: capture, then Ctrl+V straight into a chat window or document.</translation>
    </message>
    <message>
        <source>截图后自动保存到磁盘</source>
        <translation>Auto-save to disk after capture</translation>
    </message>
    <message>
        <source>关掉则只进历史库不落盘，需要时再从历史里另存。存到上面那张卡设置的默认目录。</source>
        <translation>When off, captures only go into the history and are not written to disk; save them from the history when needed. Saved to the default folder set in the card above.</translation>
    </message>
    <message>
        <source>截图前自动隐藏钉图</source>
        <translation>Hide pins before capturing</translation>
    </message>
    <message>
        <source>关掉后钉图会被一起截进去 —— 想要「所见即所得」才关它。</source>
        <translation>When off, pins are captured along with everything else — turn it off only if you want exactly what you see.</translation>
    </message>
    <message>
        <source>启用全局鼠标手势</source>
        <translation>Enable global mouse gestures</translation>
    </message>
    <message>
        <source>在任意窗口按住 Alt 拖动：左键 = 截图并钉到桌面，中键 = 普通区域截图，右键 = 截图并识别文字。要靠一个全局鼠标钩子，而这一版在这个桌面（X11）上没有它：开关照样保存，手势不会触发。与托盘菜单里的同名开关是同一个。</source>
        <translation>Hold Alt and drag in any window: left button = capture and pin to the desktop, middle button = plain region capture, right button = capture and recognize text. This needs a global mouse hook, which this version does not have on this desktop (X11): the switch is saved, but the gestures do nothing. The same switch as the one in the tray menu.</translation>
    </message>
    <message>
        <source>（默认）</source>
        <translation> (default)</translation>
    </message>
    <message>
        <source>加水印</source>
        <translation>add the watermark</translation>
    </message>
    <message>
        <source>复制到剪贴板</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>存成 %1.%2</source>
        <translation>save as %1.%2</translation>
    </message>
    <message>
        <source>按下截图热键后依次：</source>
        <translation>After the capture hotkey, in order: </translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>另外：浮条上会多一个云图标，点它才上传（不会自动传）。</source>
        <translation>Also: a cloud icon appears on the toolbar — uploading happens only when you click it, never automatically.</translation>
    </message>
    <message>
        <source>选择默认保存目录</source>
        <translation>Choose default save folder</translation>
    </message>
    <message>
        <source>水印颜色 %1</source>
        <translation>Watermark colour %1</translation>
    </message>
    <message>
        <source>默认保存目录要写完整路径（以 / 或 ~/ 开头），这一项没有保存</source>
        <translation>The default save folder needs a full path (starting with / or ~/); this setting was not saved</translation>
    </message>
    <message>
        <source>文件名模板，可用 %date% 等变量；下方是按它起出的名字</source>
        <translation>The file name template, with variables such as %date%; below it, a name made from it</translation>
    </message>
    <message>
        <source>选一个文件夹作默认保存目录</source>
        <translation>Choose a folder as the default save folder</translation>
    </message>
</context>
<context>
    <name>tessary::CheatsheetDialog</name>
    <message>
        <source>快捷键速查</source>
        <translation>Shortcut Cheat Sheet</translation>
    </message>
    <message>
        <source>全局快捷键</source>
        <translation>Global Shortcuts</translation>
    </message>
    <message>
        <source>此平台不注册全局快捷键：下列按键在本程序之外不起作用，托盘菜单里有相同的操作。</source>
        <translation>Global hotkeys are not registered on this platform: the keys below do nothing outside the program, and the tray menu has the same actions.</translation>
    </message>
    <message>
        <source>区域截图</source>
        <translation>Region capture</translation>
    </message>
    <message>
        <source>全屏截图（光标所在屏）</source>
        <translation>Fullscreen capture (cursor screen)</translation>
    </message>
    <message>
        <source>打开历史面板</source>
        <translation>Open history panel</translation>
    </message>
    <message>
        <source>录屏（GIF / MP4）</source>
        <translation>Screen recording (GIF / MP4)</translation>
    </message>
    <message>
        <source>录屏（GIF）</source>
        <translation>Screen recording (GIF)</translation>
    </message>
    <message>
        <source>钉图 （%1 截图后按 %2 钉到桌面原位）</source>
        <translation>Pin image (after capturing with %1, press %2 to pin in place)</translation>
    </message>
    <message>
        <source>钉图 （截图后钉到桌面原位）</source>
        <translation>Pin image (pins the last capture in place)</translation>
    </message>
    <message>
        <source>隐藏所有钉图</source>
        <translation>Hide all pinned images</translation>
    </message>
    <message>
        <source>恢复所有钉图</source>
        <translation>Show all pinned images</translation>
    </message>
    <message>
        <source>打开本速查表</source>
        <translation>Open this cheat sheet</translation>
    </message>
    <message>
        <source>截图覆盖层</source>
        <translation>Capture Overlay</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确认 · 复制到剪贴板</source>
        <translation>Confirm · copy to clipboard</translation>
    </message>
    <message>
        <source>保存为文件</source>
        <translation>Save to file</translation>
    </message>
    <message>
        <source>撤销 / 重做</source>
        <translation>Undo / Redo</translation>
    </message>
    <message>
        <source>选区 ±1px 微调</source>
        <translation>Selection ±1px nudge</translation>
    </message>
    <message>
        <source>选区 ±10px 微调</source>
        <translation>Selection ±10px nudge</translation>
    </message>
    <message>
        <source>整体平移选区</source>
        <translation>Move selection</translation>
    </message>
    <message>
        <source>循环切换工具</source>
        <translation>Cycle tools</translation>
    </message>
    <message>
        <source>直选工具（顺序与工具栏一致）</source>
        <translation>Direct tool select (same order as toolbar)</translation>
    </message>
    <message>
        <source>标注工具单键切换</source>
        <translation>Annotation Tools (single-key)</translation>
    </message>
    <message>
        <source>钉图窗口</source>
        <translation>Pin Window</translation>
    </message>
    <message>
        <source>关闭钉图</source>
        <translation>Close pin</translation>
    </message>
    <message>
        <source>复制 / 另存为</source>
        <translation>Copy / Save as</translation>
    </message>
    <message>
        <source>在多个钉图间切焦点</source>
        <translation>Switch focus between pins</translation>
    </message>
    <message>
        <source>透明度 -10% / +10%</source>
        <translation>Opacity -10% / +10%</translation>
    </message>
    <message>
        <source>缩放 10%-500%</source>
        <translation>Zoom 10%-500%</translation>
    </message>
    <message>
        <source>关闭钉图（可在设置中改）</source>
        <translation>Close pin (changeable in Settings)</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Ctrl+拖选区</source>
        <translation>Ctrl+drag selection</translation>
    </message>
    <message>
        <source>滚轮</source>
        <translation>Wheel</translation>
    </message>
    <message>
        <source>双击</source>
        <translation>Double-click</translation>
    </message>
    <message>
        <source>用托盘菜单里的同名一行</source>
        <translation>use the tray menu row of the same name</translation>
    </message>
</context>
<context>
    <name>tessary::ClipboardService</name>
    <message>
        <source>没能复制：另一个程序占着剪贴板</source>
        <translation>Not copied: another program holds the clipboard</translation>
    </message>
</context>
<context>
    <name>tessary::ColorPickerDialog</name>
    <message>
        <source>选择颜色</source>
        <translation>Choose Color</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>新 / 原</source>
        <translation>New / Old</translation>
    </message>
    <message>
        <source>品牌橙</source>
        <translation>Brand Orange</translation>
    </message>
    <message>
        <source>成功绿</source>
        <translation>Success Green</translation>
    </message>
    <message>
        <source>警告黄</source>
        <translation>Warning Yellow</translation>
    </message>
    <message>
        <source>危险红</source>
        <translation>Danger Red</translation>
    </message>
    <message>
        <source>信息蓝</source>
        <translation>Info Blue</translation>
    </message>
    <message>
        <source>AI 紫</source>
        <translation>AI Purple</translation>
    </message>
    <message>
        <source>主文字色</source>
        <translation>Primary Text</translation>
    </message>
    <message>
        <source>次文字色</source>
        <translation>Secondary Text</translation>
    </message>
    <message>
        <source>白</source>
        <translation>White</translation>
    </message>
    <message>
        <source>黑</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>十六进制</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>颜色十六进制值</source>
        <translation>Color hex value</translation>
    </message>
    <message>
        <source>屏幕取色</source>
        <translation>Pick from screen</translation>
    </message>
    <message>
        <source>点一下，然后在屏幕任意处再点一下取那里的颜色</source>
        <translation>Click, then click anywhere on screen to take the color there</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>颜色透明度</source>
        <translation>Color opacity</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>原 %1，新 %2</source>
        <translation>Old %1, new %2</translation>
    </message>
</context>
<context>
    <name>tessary::ConfigManager</name>
    <message>
        <source>config.ini 里有注释，Tessary 改写设置时会丢掉它们；改写前的原文件已保留为 %1。</source>
        <translation>config.ini has comments, which Tessary drops when it rewrites the settings; the file as it was is kept as %1.</translation>
    </message>
</context>
<context>
    <name>tessary::ControlCenter</name>
    <message>
        <source>%1 秒后</source>
        <translation>In %1 s</translation>
    </message>
    <message>
        <source>3 / 5 / 10 秒</source>
        <translation>3 / 5 / 10 s</translation>
    </message>
    <message>
        <source>AI 与自动化</source>
        <translation>AI and automation</translation>
    </message>
    <message>
        <source>AI 在独立桌面里操作，不碰你的键鼠</source>
        <translation>AI works on a separate desktop and leaves your mouse and keyboard alone</translation>
    </message>
    <message>
        <source>AI 对话</source>
        <translation>AI chat</translation>
    </message>
    <message>
        <source>AI 现在可以移动鼠标、点击和滚动。点「立即收回」随时收回授权。</source>
        <translation>AI can now move the mouse, click and scroll. Click “Revoke now” to take the permission back at any time.</translation>
    </message>
    <message>
        <source>GIF · 无声 · 录完可剪</source>
        <translation>GIF · no sound · trim afterwards</translation>
    </message>
    <message>
        <source>GIF 动图，可暂停、可剪辑 —— 参数在开录前就摆明白</source>
        <translation>Animated GIF, pause and trim — options set before you start</translation>
    </message>
    <message>
        <source>GIF 或 MP4，可录声音、可暂停、可剪辑 —— 参数在开录前就摆明白</source>
        <translation>GIF or MP4, sound, pause and trim — options set before you start</translation>
    </message>
    <message>
        <source>GIF 或 MP4，可暂停、可剪辑 —— 参数在开录前就摆明白</source>
        <translation>GIF or MP4, pause and trim — options set before you start</translation>
    </message>
    <message>
        <source>MCP 已接入</source>
        <translation>MCP connected</translation>
    </message>
    <message>
        <source>MCP 接入 →</source>
        <translation>MCP access →</translation>
    </message>
    <message>
        <source>MCP 接入</source>
        <translation>MCP access</translation>
    </message>
    <message>
        <source>MCP 是什么</source>
        <translation>What is MCP</translation>
    </message>
    <message>
        <source>MCP 未接入</source>
        <translation>MCP not connected</translation>
    </message>
    <message>
        <source>MP4 · 录制系统声音 · 录完可剪</source>
        <translation>MP4 · records system sound · trim afterwards</translation>
    </message>
    <message>
        <source>MP4 · 无声 · 录完可剪</source>
        <translation>MP4 · no sound · trim afterwards</translation>
    </message>
    <message>
        <source>Tessary</source>
        <translation>Tessary</translation>
    </message>
    <message>
        <source>从打开的窗口里挑一个</source>
        <translation>Pick one of the open windows</translation>
    </message>
    <message>
        <source>你操作一遍，它记下来 —— 之后一个热键重放，或者交给 AI 去跑</source>
        <translation>Do it once and it is recorded — replay it with a hotkey later, or hand it to the AI</translation>
    </message>
    <message>
        <source>保存目录</source>
        <translation>Save folder</translation>
    </message>
    <message>
        <source>停止隔离桌面</source>
        <translation>Stop background desktop</translation>
    </message>
    <message>
        <source>全屏截图</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>全部历史 →</source>
        <translation>All history →</translation>
    </message>
    <message>
        <source>全部热键</source>
        <translation>All hotkeys</translation>
    </message>
    <message>
        <source>关掉这个窗口之后要怎样？

· 最小化到托盘：程序继续在后台待命，托盘菜单照常可用。
· 退出程序：钉图与录制也会结束。</source>
        <translation>What should happen when this window closes?

· Minimise to tray: the program keeps running in the background and the tray menu stays available.
· Quit: pins and recordings end as well.</translation>
    </message>
    <message>
        <source>关闭控制中心</source>
        <translation>Close the control center</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>区域截图</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>历史</source>
        <translation>History</translation>
    </message>
    <message>
        <source>去设置接入</source>
        <translation>Set up access</translation>
    </message>
    <message>
        <source>启动隔离桌面</source>
        <translation>Start background desktop</translation>
    </message>
    <message>
        <source>屏幕批注</source>
        <translation>Screen annotation</translation>
    </message>
    <message>
        <source>延时截图</source>
        <translation>Delayed</translation>
    </message>
    <message>
        <source>延长</source>
        <translation>Extend</translation>
    </message>
    <message>
        <source>延长鼠键授权</source>
        <translation>Extend mouse and keyboard permission</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>开始录制 %1</source>
        <translation>Start recording %1</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>开始录制的热键 —— 在 设置 · 快捷键 里改</source>
        <translation>The hotkey that starts a recording — change it in Settings · Hotkeys</translation>
    </message>
    <message>
        <source>录制热键 %1 —— 打开设置 · 快捷键</source>
        <translation>Recording hotkey %1 — open Settings · Hotkeys</translation>
    </message>
    <message>
        <source>录制热键</source>
        <translation>Recording hotkey</translation>
    </message>
    <message>
        <source>录制设置</source>
        <translation>Recording settings</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>录屏走「先选区、再录」的流程：点下面的按钮会先让你在屏幕上框一块区域，框里有 GIF 按钮。录制期间的控制条会自动躲开录制区。</source>
        <translation>Recording goes “select first, then record”: the button below first lets you frame an area of the screen, with a GIF button in the frame. While recording, the control bar keeps out of the recorded area.</translation>
    </message>
    <message>
        <source>录屏走「先选区、再录」的流程：点下面的按钮会先让你在屏幕上框一块区域，框里有 GIF / MP4 两个按钮。录制期间的控制条会自动躲开录制区。</source>
        <translation>Recording goes “select first, then record”: the button below first lets you frame an area of the screen, with GIF and MP4 buttons in the frame. While recording, the control bar keeps out of the recorded area.</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>快捷键、保存目录、AI、隐私</source>
        <translation>Hotkeys, save folder, AI, privacy</translation>
    </message>
    <message>
        <source>怎么用</source>
        <translation>How to use</translation>
    </message>
    <message>
        <source>截图、录屏、让 AI 替你操作这台电脑 —— 都从这里开始</source>
        <translation>Screenshots, recordings, letting AI operate this computer — it all starts here</translation>
    </message>
    <message>
        <source>截过的图、录过的屏，都在这里</source>
        <translation>Every screenshot and recording you made is here</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>打开保存目录</source>
        <translation>Open save folder</translation>
    </message>
    <message>
        <source>打开图片</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>打开图片…</source>
        <translation>Open image…</translation>
    </message>
    <message>
        <source>打开录屏输出目录</source>
        <translation>Open recording output folder</translation>
    </message>
    <message>
        <source>打开本地图片文件（PNG / JPEG / WebP…），在查看器里看和标注</source>
        <translation>Open a local image file (PNG / JPEG / WebP…) to view and annotate it in the viewer</translation>
    </message>
    <message>
        <source>打开设置 · 快捷键</source>
        <translation>Open Settings · Hotkeys</translation>
    </message>
    <message>
        <source>打开设置 · 钉图</source>
        <translation>Open Settings · Pins</translation>
    </message>
    <message>
        <source>捕获</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>控制中心</source>
        <translation>Control center</translation>
    </message>
    <message>
        <source>操作流</source>
        <translation>Workflows</translation>
    </message>
    <message>
        <source>操作流怎么用</source>
        <translation>How workflows work</translation>
    </message>
    <message>
        <source>改快捷键 →</source>
        <translation>Change hotkeys →</translation>
    </message>
    <message>
        <source>新</source>
        <translation>New</translation>
    </message>
    <message>
        <source>新钉图的默认外观、位置、置顶与穿透 —— 在 设置 · 钉图 里改</source>
        <translation>Default look, position, stay-on-top and click-through of new pins — change them in Settings · Pins</translation>
    </message>
    <message>
        <source>显示全部钉图</source>
        <translation>Show all pins</translation>
    </message>
    <message>
        <source>最小化到托盘</source>
        <translation>Minimise to tray</translation>
    </message>
    <message>
        <source>最近</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>未接入</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>查看所有操作流的热键绑定</source>
        <translation>Show the hotkeys of every workflow</translation>
    </message>
    <message>
        <source>浮在所有窗口之上的参考图 —— 单张就能显示、隐藏、召回、关闭</source>
        <translation>Reference images above every window — show, hide, recall or close each</translation>
    </message>
    <message>
        <source>滚动长截图</source>
        <translation>Scrolling capture</translation>
    </message>
    <message>
        <source>窗口截图</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>立即收回</source>
        <translation>Revoke now</translation>
    </message>
    <message>
        <source>立即收回鼠键授权</source>
        <translation>Revoke mouse and keyboard permission now</translation>
    </message>
    <message>
        <source>自动化</source>
        <translation>Automation</translation>
    </message>
    <message>
        <source>自动拼接</source>
        <translation>Stitched automatically</translation>
    </message>
    <message>
        <source>自带屏幕上下文的对话 —— 它能看你的截图，也能反过来操作这台电脑</source>
        <translation>A conversation that carries screen context — it can see your screenshots, and it can operate this computer in return</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>输出目录</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>还没有截过图 —— 上面挑一种开始</source>
        <translation>No screenshots yet — pick a mode above to start</translation>
    </message>
    <message>
        <source>这个面板在独立窗口里打开。</source>
        <translation>This panel opens in a window of its own.</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>重新自检 MCP 链路</source>
        <translation>Check the MCP connection again</translation>
    </message>
    <message>
        <source>重新自检</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>钉图</source>
        <translation>Pins</translation>
    </message>
    <message>
        <source>钉图热键</source>
        <translation>Pin hotkeys</translation>
    </message>
    <message>
        <source>钉图默认行为</source>
        <translation>Pin defaults</translation>
    </message>
    <message>
        <source>隔离桌面</source>
        <translation>Background desktop</translation>
    </message>
    <message>
        <source>隔离桌面运行中</source>
        <translation>Background desktop running</translation>
    </message>
    <message>
        <source>鼠键控制已授权 · 剩余 %1</source>
        <translation>Mouse and keyboard control armed · %1 remaining</translation>
    </message>
    <message>
        <source>钉图是贴在桌面上的浮窗，不在这个窗口里 —— 它们要压在别的程序上才有用。这里只提供整体开关：全部隐藏 / 全部显示 / 清空。</source>
        <translation>Pins are floating windows on the desktop, not inside this window — they are only useful on top of other programs. Here you only get the overall switches: hide all / show all / clear.</translation>
    </message>
    <message>
        <source>隔离桌面让 AI 在一个独立的桌面上操作，完全不碰你的键鼠。它由 AI 通过 MCP 拉起，这里给你一个人类入口。</source>
        <translation>The background desktop lets AI work on a separate desktop without touching your mouse and keyboard. AI starts it through MCP; this is the way in for you.</translation>
    </message>
    <message>
        <source>MCP 接入让 Claude Code / Claude Desktop / Codex 这些客户端直接调用 Tessary 的截图与桌面操作能力。接入配置在设置里。</source>
        <translation>MCP access lets clients such as Claude Code / Claude Desktop / Codex use Tessary&apos;s screenshot and desktop abilities directly. The access setup is in Settings.</translation>
    </message>
    <message>
        <source>设置是一个独立窗口 —— 它是 QDialog，依赖自己的模态与 accept/reject 生命周期，降成子控件会让「确定 / 取消」失效，所以保持独立弹出。</source>
        <translation>Settings is a window of its own — it is a QDialog that relies on its own modality and accept/reject life cycle; as a child widget “OK / Cancel” would stop working, so it stays a separate window.</translation>
    </message>
    <message>
        <source>把这台电脑的截屏与操作能力，以受控的方式交给外部 AI —— 每一次调用都留痕</source>
        <translation>Outside AI gets controlled use of this screen and input — every call leaves a trace</translation>
    </message>
    <message>
        <source>点这个按钮</source>
        <translation>click this button</translation>
    </message>
    <message>
        <source>在录屏页点「开始录制」</source>
        <translation>click “Start recording” on the Recording page</translation>
    </message>
    <message>
        <source>用钉图页的按钮或托盘菜单</source>
        <translation>use the buttons of the Pins page or the tray menu</translation>
    </message>
    <message>
        <source>点这张卡片</source>
        <translation>click this card</translation>
    </message>
    <message numerus="yes">
        <source>操作流 %n 条</source>
        <translation>
            <numerusform>%n workflow</numerusform>
            <numerusform>%n workflows</numerusform>
        </translation>
    </message>
    <message>
        <source>快捷键 %1</source>
        <translation>Hotkey %1</translation>
    </message>
    <message>
        <source>%1 —— 在 设置 · 快捷键 里改</source>
        <translation>%1 — change them in Settings · Hotkeys</translation>
    </message>
    <message>
        <source>%1 从剪贴板钉图</source>
        <translation>%1 pins the clipboard</translation>
    </message>
    <message>
        <source>%1 全部隐藏</source>
        <translation>%1 hides all</translation>
    </message>
    <message>
        <source>%1 全部显示</source>
        <translation>%1 shows all</translation>
    </message>
    <message>
        <source>快捷键速查表</source>
        <translation>Shortcut Cheat Sheet</translation>
    </message>
    <message>
        <source>快捷键速查表 %1</source>
        <translation>Shortcut Cheat Sheet %1</translation>
    </message>
</context>
<context>
    <name>tessary::DataFolder</name>
    <message>
        <source>它所在的文件夹 %1 属于另一个用户（uid %2）</source>
        <translation>the folder holding it, %1, belongs to another user (uid %2)</translation>
    </message>
    <message>
        <source>不是绝对路径</source>
        <translation>is not an absolute path</translation>
    </message>
    <message>
        <source>数据文件夹 %1 %2，Tessary 没有使用它。这次的设置、历史和日志放在临时的私有文件夹 %3，重启电脑后可能就没有了；请检查该文件夹的所有者和权限后重新启动 Tessary。</source>
        <translation>The data folder %1 %2, so Tessary does not use it. This session keeps its settings, history and logs in the private temporary folder %3, which may be gone after a restart of the computer; check that folder&apos;s owner and permissions, then start Tessary again.</translation>
    </message>
</context>
<context>
    <name>tessary::EditorOpeners</name>
    <message>
        <source>Tessary · 无法打开</source>
        <translation>Tessary · Cannot Open</translation>
    </message>
    <message>
        <source>不支持或文件损坏：%1</source>
        <translation>Unsupported or corrupted file: %1</translation>
    </message>
    <message>
        <source>打开图片</source>
        <translation>Open image</translation>
    </message>
</context>
<context>
    <name>tessary::EditorWindow</name>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开图片…</source>
        <translation>Open image…</translation>
    </message>
    <message>
        <source>打开本地图片 (Ctrl+O)</source>
        <translation>Open a local image (Ctrl+O)</translation>
    </message>
    <message>
        <source>打开图片</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>缩小 (Ctrl+-)</source>
        <translation>Zoom out (Ctrl+-)</translation>
    </message>
    <message>
        <source>放大 (Ctrl++)</source>
        <translation>Zoom in (Ctrl++)</translation>
    </message>
    <message>
        <source>适应</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>适应窗口 (F)</source>
        <translation>Fit to window (F)</translation>
    </message>
    <message>
        <source>实际大小 (Ctrl+0)</source>
        <translation>Actual size (Ctrl+0)</translation>
    </message>
    <message>
        <source>动图已播完，点击重播</source>
        <translation>Animation finished — click to replay</translation>
    </message>
    <message>
        <source>重播</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>进入编辑标注 (E)</source>
        <translation>Edit annotations (E)</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制到剪贴板 (Ctrl+C)</source>
        <translation>Copy to clipboard (Ctrl+C)</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为 (Ctrl+S)</source>
        <translation>Save as (Ctrl+S)</translation>
    </message>
    <message>
        <source>显示/隐藏缩略图条</source>
        <translation>Show / hide the thumbnail strip</translation>
    </message>
    <message>
        <source>上一张 (←)</source>
        <translation>Previous (←)</translation>
    </message>
    <message>
        <source>下一张 (→)</source>
        <translation>Next (→)</translation>
    </message>
    <message>
        <source>Tessary · 打开失败</source>
        <translation>Tessary · Open Failed</translation>
    </message>
    <message>
        <source>Tessary · 编辑</source>
        <translation>Tessary · Edit</translation>
    </message>
    <message>
        <source>未保存的编辑</source>
        <translation>Unsaved changes</translation>
    </message>
    <message>
        <source>当前图片有未保存的标注，切换后将丢失。
是否继续？</source>
        <translation>This image has unsaved annotations that will be lost if you switch.
Continue?</translation>
    </message>
    <message>
        <source>当前图片有未保存的标注，关闭后将丢失。
是否继续？</source>
        <translation>This image has unsaved annotations that will be lost when you close.
Continue?</translation>
    </message>
    <message>
        <source>Tessary · 已复制</source>
        <translation>Tessary · Copied</translation>
    </message>
    <message>
        <source>带标注图已复制到剪贴板</source>
        <translation>Annotated image copied to clipboard</translation>
    </message>
    <message>
        <source>Tessary · 已钉到桌面</source>
        <translation>Tessary · Pinned to Desktop</translation>
    </message>
    <message>
        <source>已生成桌面贴图，查看器保持打开</source>
        <translation>Pinned to the desktop — the viewer stays open</translation>
    </message>
    <message>
        <source>另存为</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>Tessary · 保存失败</source>
        <translation>Tessary · Save Failed</translation>
    </message>
    <message>
        <source>Tessary · 已保存</source>
        <translation>Tessary · Saved</translation>
    </message>
    <message>
        <source>Tessary · 无法打开</source>
        <translation>Tessary · Cannot Open</translation>
    </message>
    <message>
        <source>系统没有可播放 %1 的程序</source>
        <translation>No program installed that can play %1</translation>
    </message>
    <message>
        <source>%1 —— %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>删除到回收站</source>
        <translation>Move to Recycle Bin</translation>
    </message>
    <message>
        <source>将「%1」移到回收站？</source>
        <translation>Move “%1” to the Recycle Bin?</translation>
    </message>
    <message>
        <source>Tessary · 删除失败</source>
        <translation>Tessary · Delete Failed</translation>
    </message>
    <message>
        <source>Tessary · 已删除</source>
        <translation>Tessary · Deleted</translation>
    </message>
    <message>
        <source>「%1」已移到回收站</source>
        <translation>“%1” was moved to the Recycle Bin</translation>
    </message>
    <message>
        <source>上一张</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一张</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>顺时针旋转</source>
        <translation>Rotate clockwise</translation>
    </message>
    <message>
        <source>逆时针旋转</source>
        <translation>Rotate counter-clockwise</translation>
    </message>
    <message>
        <source>适应窗口</source>
        <translation>Fit to window</translation>
    </message>
    <message>
        <source>实际大小 1:1</source>
        <translation>Actual size 1:1</translation>
    </message>
    <message>
        <source>编辑标注</source>
        <translation>Edit annotations</translation>
    </message>
    <message>
        <source>复制到剪贴板</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>钉到桌面</source>
        <translation>Pin to desktop</translation>
    </message>
    <message>
        <source>在资源管理器中定位</source>
        <translation>Show in File Explorer</translation>
    </message>
</context>
<context>
    <name>tessary::FloatingToolbar</name>
    <message>
        <source>撤销 (Ctrl+Z)</source>
        <translation>Undo (Ctrl+Z)</translation>
    </message>
    <message>
        <source>重做 (Ctrl+Y)</source>
        <translation>Redo (Ctrl+Y)</translation>
    </message>
    <message>
        <source>复制 (Ctrl+C)</source>
        <translation>Copy (Ctrl+C)</translation>
    </message>
    <message>
        <source>保存 (Ctrl+S)</source>
        <translation>Save (Ctrl+S)</translation>
    </message>
    <message>
        <source>录制 GIF （当前选区，可直接粘进聊天窗口）</source>
        <translation>Record GIF (current selection, pastes straight into chat)</translation>
    </message>
    <message>
        <source>录制视频 MP4 （当前选区，体积小得多、可带声音）</source>
        <translation>Record video as MP4 (current selection, far smaller and can carry audio)</translation>
    </message>
    <message>
        <source>滚动截图 （当前选区，滚目标窗自动拼接）</source>
        <translation>Scrolling capture (current selection — scroll the target window and frames stitch automatically)</translation>
    </message>
    <message>
        <source>问 AI 关于此截图</source>
        <translation>Ask AI About This Shot</translation>
    </message>
    <message>
        <source>OCR 提取文字</source>
        <translation>OCR — Extract Text</translation>
    </message>
    <message>
        <source>AI 翻译图中文字</source>
        <translation>AI translate text in image</translation>
    </message>
    <message>
        <source>上传并复制链接</source>
        <translation>Upload and copy link</translation>
    </message>
    <message>
        <source>取消 (Esc)</source>
        <translation>Cancel (Esc)</translation>
    </message>
    <message>
        <source>复制并退出 (Enter)</source>
        <translation>Copy and Quit (Enter)</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>线粗</source>
        <translation>Thickness</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Font Size</translation>
    </message>
    <message>
        <source>图章</source>
        <translation>Stamp</translation>
    </message>
    <message>
        <source>%1 px</source>
        <translation>%1 px</translation>
    </message>
    <message>
        <source>%1 pt</source>
        <translation>%1 pt</translation>
    </message>
    <message>
        <source>钉桌面</source>
        <translation>Pin to desktop</translation>
    </message>
    <message>
        <source>点这个按钮</source>
        <translation>click this button</translation>
    </message>
</context>
<context>
    <name>tessary::GeneralTab</name>
    <message>
        <source>托盘与关闭</source>
        <translation>Tray &amp; closing</translation>
    </message>
    <message>
        <source>最小化到托盘（后台待命）</source>
        <translation>Minimize to tray (keep running)</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Quit the program</translation>
    </message>
    <message>
        <source>每次询问</source>
        <translation>Ask every time</translation>
    </message>
    <message>
        <source>关闭控制中心时</source>
        <translation>When closing the control center</translation>
    </message>
    <message>
        <source>选「退出程序」会同时注销全部全局热键，钉图与录制也一并结束。</source>
        <translation>&quot;Quit the program&quot; also releases all global hotkeys and ends pins and recordings.</translation>
    </message>
    <message>
        <source>托盘图标显示录制状态</source>
        <translation>Show recording state in the tray icon</translation>
    </message>
    <message>
        <source>录制时托盘图标带一个红点 —— 全屏录制时这是唯一还看得见的提示。</source>
        <translation>While recording, the tray icon carries a red dot — during a full-screen recording it is the only sign left.</translation>
    </message>
    <message>
        <source>外观</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>主题与语言对所有窗口即时生效；截图遮罩 / 录制控制条刻意保持深色玻璃，不跟随。</source>
        <translation>Theme and language apply to all windows at once; the capture overlay and the recording bar stay dark glass on purpose.</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Follow System</translation>
    </message>
    <message>
        <source>亮色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>暗色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>「跟随系统」会订阅系统主题变化事件，切换时所有已打开窗口一起重绘，不需要重启。</source>
        <translation>&quot;Follow System&quot; listens for the desktop&apos;s color-scheme changes and repaints every open window, no restart needed.</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>切换后立即重装 .qm 并重建已打开窗口；正在进行的截图 / 录制不受影响。</source>
        <translation>Reloads the .qm translation at once and rebuilds the open windows; a capture or recording in progress is not affected.</translation>
    </message>
    <message>
        <source>自动（跟随系统 DPI）</source>
        <translation>Auto (system DPI)</translation>
    </message>
    <message>
        <source>界面缩放</source>
        <translation>Interface scale</translation>
    </message>
    <message>
        <source>只影响控制中心与各窗口的绘制大小，「截图坐标始终按逻辑像素计算」，不受它影响。改完需要重启 Tessary 才生效 —— Qt 只在进程启动那一刻读一次缩放系数。</source>
        <translation>Only changes how large the control center and windows are drawn; capture coordinates are always logical pixels. Takes effect after restarting Tessary — Qt reads the scale factor only when the process starts.</translation>
    </message>
    <message>
        <source>启动行为</source>
        <translation>Startup</translation>
    </message>
    <message>
        <source>「开机时自动启动」写的是桌面的 XDG 自启动项（~/.config/autostart 里的 .desktop 文件），不只是应用内偏好。</source>
        <translation>&quot;Start at login&quot; writes the desktop&apos;s XDG autostart entry (a .desktop file in ~/.config/autostart), not just an in-app preference.</translation>
    </message>
    <message>
        <source>开机时自动启动</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>登录桌面时用 --minimized 启动。自启动项指向当前这个可执行文件的完整路径；指向别处（另一个安装位置）的旧项会被认作失效，这里显示为关。</source>
        <translation>Starts with --minimized when you log in. The entry names the full path of this executable; an old entry naming another install location counts as stale and shows as off.</translation>
    </message>
    <message>
        <source>始终以管理员身份启动</source>
        <translation>Always start as administrator</translation>
    </message>
    <message>
        <source>前台是提权窗口时，除非本程序也以提权方式运行，否则全局热键收不到。</source>
        <translation>While an elevated window is in front, global hotkeys only arrive if this program runs elevated too.</translation>
    </message>
    <message>
        <source>启动时检查更新</source>
        <translation>Check for updates at startup</translation>
    </message>
    <message>
        <source>开发构建不自动检查更新；可用托盘菜单「检查更新」手动触发。</source>
        <translation>Development builds don&apos;t check automatically; use &quot;Check for updates&quot; in the tray menu.</translation>
    </message>
    <message>
        <source>启动时发一次 GET 请求读 update.json，请求头 User-Agent 里只有程序名和版本号。发现新版本时在托盘提示，不会自动安装。</source>
        <translation>Sends one GET request for update.json at startup; its User-Agent holds only the program name and version. A new version is announced in the tray, never installed automatically.</translation>
    </message>
    <message>
        <source>启动后最小化到托盘</source>
        <translation>Minimize to tray after startup</translation>
    </message>
    <message>
        <source>关：手动启动后打开控制中心的「开始」页；开：只留托盘图标。开机自启动那条路总是安静启动。</source>
        <translation>Off: a manual start opens the control center&apos;s Start page; on: only the tray icon. Starting at login is always silent.</translation>
    </message>
    <message>
        <source>文件关联</source>
        <translation>File associations</translation>
    </message>
    <message>
        <source>把 Tessary 设为这些图片格式的默认打开程序。</source>
        <translation>Make Tessary the default program for these image formats.</translation>
    </message>
    <message>
        <source>会成为默认看图程序</source>
        <translation>Becomes the default image viewer</translation>
    </message>
    <message>
        <source>「应用关联」会写一个看图用的桌面项，并通过 xdg-mime 把 Tessary 设为 PNG、JPEG、BMP、GIF 等图片的默认程序（这个桌面上是全有或全无：勾哪一项都会关联全部格式）。一项都不勾再点「应用关联」，就会删掉这个桌面项。</source>
        <translation>&quot;Apply associations&quot; writes an image-viewer desktop entry and makes Tessary the default program for PNG, JPEG, BMP, GIF and the other image types through xdg-mime (all or nothing on this desktop: checking any box associates every format). Applying with no box checked removes the entry.</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>全不选</source>
        <translation>Select none</translation>
    </message>
    <message>
        <source>打开系统默认应用设置</source>
        <translation>Open system default apps</translation>
    </message>
    <message>
        <source>应用关联</source>
        <translation>Apply associations</translation>
    </message>
    <message>
        <source>这个系统没有可直接跳转的「默认应用」页，请到系统设置里手动打开</source>
        <translation>This system has no &quot;Default apps&quot; page to jump to; open it in the system settings yourself</translation>
    </message>
    <message>
        <source>当前已关联：%1。勾选状态每次打开本页都现读桌面的关联设置，不读 config.ini —— 你可能在系统设置里改过，配置文件会与现实脱节。</source>
        <translation>Associated now: %1. The check boxes are read from the desktop&apos;s association settings each time, not from config.ini — you may have changed them in the system settings.</translation>
    </message>
    <message>
        <source>当前没有关联任何格式 —— 勾选后点「应用关联」写入。勾选状态每次打开本页都现读桌面的关联设置，不读 config.ini。</source>
        <translation>No format is associated — check formats and press &quot;Apply associations&quot;. The check boxes are read from the desktop&apos;s association settings, not from config.ini.</translation>
    </message>
    <message>
        <source>文件关联已更新</source>
        <translation>File associations updated</translation>
    </message>
    <message>
        <source>写入桌面关联设置失败 —— 关联未改变</source>
        <translation>Could not write the desktop&apos;s association settings — associations unchanged</translation>
    </message>
    <message>
        <source>把 %1 图片关联到 Tessary</source>
        <translation>Opens %1 pictures with Tessary</translation>
    </message>
</context>
<context>
    <name>tessary::GestureManager</name>
    <message>
        <source>Tessary · 全局鼠标手势</source>
        <translation>Tessary · Global mouse gestures</translation>
    </message>
    <message>
        <source>这个平台不支持全局鼠标手势，开关已记下，但不会生效</source>
        <translation>Global mouse gestures are not available on this platform; the switch is kept but has no effect</translation>
    </message>
    <message>
        <source>Tessary · 全局鼠标已启用</source>
        <translation>Tessary · Global mouse gestures enabled</translation>
    </message>
    <message>
        <source>在任何窗口上按住 &lt;b&gt;Alt&lt;/b&gt; 再按住鼠标键拖动即可触发：&lt;br&gt;&lt;br&gt;&amp;nbsp;&amp;nbsp;&lt;b&gt;Alt + 左键&lt;/b&gt;拖 → 截图并钉到桌面&lt;br&gt;&amp;nbsp;&amp;nbsp;&lt;b&gt;Alt + 中键&lt;/b&gt;拖 → 截图并复制到剪贴板&lt;br&gt;&amp;nbsp;&amp;nbsp;&lt;b&gt;Alt + 右键&lt;/b&gt;拖 → 截图并 OCR 复制文字&lt;br&gt;&lt;br&gt;按下即开始选区，松开鼠标即确认。&lt;br&gt;随时可在托盘菜单中关闭此功能。</source>
        <translation>Hold &lt;b&gt;Alt&lt;/b&gt; over any window, then press and drag a mouse button:&lt;br&gt;&lt;br&gt;&amp;nbsp;&amp;nbsp;&lt;b&gt;Alt + left&lt;/b&gt; drag → capture and pin to desktop&lt;br&gt;&amp;nbsp;&amp;nbsp;&lt;b&gt;Alt + middle&lt;/b&gt; drag → capture and copy to clipboard&lt;br&gt;&amp;nbsp;&amp;nbsp;&lt;b&gt;Alt + right&lt;/b&gt; drag → capture and copy recognized text&lt;br&gt;&lt;br&gt;Pressing starts the selection; releasing confirms it.&lt;br&gt;You can turn this off any time from the tray menu.</translation>
    </message>
</context>
<context>
    <name>tessary::HistoryPanel</name>
    <message>
        <source>右键任意一张可直接复制 / 收藏 / 导出</source>
        <translation>Right-click any item to copy, favorite or export it</translation>
    </message>
    <message>
        <source>历史记录 — Tessary</source>
        <translation>History — Tessary</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>搜索文件名 / OCR 文本…</source>
        <translation>Search file names / OCR text…</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>今天</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>本周</source>
        <translation>This Week</translation>
    </message>
    <message>
        <source>已收藏</source>
        <translation>Favorited</translation>
    </message>
    <message>
        <source>网格视图</source>
        <translation>Grid view</translation>
    </message>
    <message>
        <source>列表视图</source>
        <translation>List view</translation>
    </message>
    <message>
        <source>按类型过滤</source>
        <translation>Filter by type</translation>
    </message>
    <message>
        <source>全部类型</source>
        <translation>All types</translation>
    </message>
    <message>
        <source>普通截图</source>
        <translation>Screenshot</translation>
    </message>
    <message>
        <source>标注</source>
        <translation>Annotated</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>AI</source>
        <translation>AI</translation>
    </message>
    <message>
        <source>识别</source>
        <translation>Recognized</translation>
    </message>
    <message>
        <source>最近创建在前</source>
        <translation>Newest first</translation>
    </message>
    <message>
        <source>最旧创建在前</source>
        <translation>Oldest first</translation>
    </message>
    <message>
        <source>文件大小降序</source>
        <translation>Largest first</translation>
    </message>
    <message>
        <source>刷新历史列表</source>
        <translation>Refresh the history list</translation>
    </message>
    <message>
        <source>重新读一遍库并重试打不开的缩略图 —— 外部程序改过库、或你把被移走的源文件放回来之后用它</source>
        <translation>Read the library again and retry the thumbnails that failed — use it after another program changed the library or after you put moved source files back</translation>
    </message>
    <message>
        <source>搜索「%1」</source>
        <translation>Search “%1”</translation>
    </message>
    <message>
        <source>没有匹配「%1」的截图</source>
        <translation>No capture matches “%1”</translation>
    </message>
    <message>
        <source>这些筛选条件下没有内容</source>
        <translation>Nothing matches these filters</translation>
    </message>
    <message>
        <source>历史库是空的</source>
        <translation>The history is empty</translation>
    </message>
    <message>
        <source>截一张图，它就会出现在这里 —— 截图、录屏、AI 截的图都归这里管。</source>
        <translation>Take a capture and it shows up here — screenshots, recordings and AI captures all live here.</translation>
    </message>
    <message>
        <source>正在解码缩略图 %1 / %2 —— 解码在后台线程做，空着的格子马上会出图</source>
        <translation>Decoding thumbnails %1 / %2 — decoding runs on a background thread, the empty cells fill in shortly</translation>
    </message>
    <message>
        <source>%1 读不出来 —— 源文件可能被移走或删掉了。记录还在库里，右键「定位原文件」可以确认。</source>
        <translation>%1 cannot be read — the source file may have been moved or deleted. The record is still in the library; right-click and choose “Locate Source File” to check.</translation>
    </message>
    <message>
        <source>%1。记录还在库里，右键「定位原文件」可以确认。</source>
        <translation>%1. The record is still in the library; right-click and choose “Locate Source File” to check.</translation>
    </message>
    <message>
        <source>其中一张：%1。记录还在库里，右键「定位原文件」可以逐个确认。</source>
        <translation>One of them: %1. The records are still in the library, and “Locate Source File” in the right-click menu checks them one by one.</translation>
    </message>
    <message>
        <source>其中一张是 %1。源文件被移走 / 删掉 / 写盘中断都会这样；记录还在库里，右键「定位原文件」可以逐个确认。</source>
        <translation>One of them is %1. A moved or deleted source file or an interrupted write all cause this; the records are still in the library, and “Locate Source File” in the right-click menu checks them one by one.</translation>
    </message>
    <message>
        <source>选中 1 张 · %1</source>
        <translation>1 selected · %1</translation>
    </message>
    <message>
        <source>未选中</source>
        <translation>None selected</translation>
    </message>
    <message>
        <source>容量设置</source>
        <translation>Capacity settings</translation>
    </message>
    <message>
        <source>打开容量设置</source>
        <translation>Open the capacity settings</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>知道了，不再提示容量上限</source>
        <translation>Got it, don&apos;t mention the capacity limit again</translation>
    </message>
    <message>
        <source>历史容量上限 %1 张 —— 超出时先自动删掉最旧的 AI 截图，没有了才删你自己截的最旧的一张</source>
        <translation>The history holds at most %1 captures — beyond that the oldest AI-saved shot is deleted first, your own oldest capture only when none is left</translation>
    </message>
    <message>
        <source>Tessary · 未选中</source>
        <translation>Tessary · Nothing selected</translation>
    </message>
    <message>
        <source>请先在左侧列表里选一张截图</source>
        <translation>Select a capture from the list on the left first</translation>
    </message>
    <message>
        <source>Tessary · 复制失败</source>
        <translation>Tessary · Copy Failed</translation>
    </message>
    <message>
        <source>源文件读不出来：%1</source>
        <translation>Cannot read the source file: %1</translation>
    </message>
    <message>
        <source>Tessary · 已复制</source>
        <translation>Tessary · Copied</translation>
    </message>
    <message>
        <source>录屏文件已复制到剪贴板，可直接粘贴发送</source>
        <translation>Recording copied to the clipboard — paste it anywhere</translation>
    </message>
    <message>
        <source>历史截图已复制到剪贴板</source>
        <translation>Snapshot copied to clipboard</translation>
    </message>
    <message>
        <source>导出录屏</source>
        <translation>Export recording</translation>
    </message>
    <message>
        <source>导出截图</source>
        <translation>Export Screenshot</translation>
    </message>
    <message>
        <source>录屏文件 (*.%1)</source>
        <translation>Recording files (*.%1)</translation>
    </message>
    <message>
        <source>Tessary · 导出失败</source>
        <translation>Tessary · Export Failed</translation>
    </message>
    <message>
        <source>Tessary · 删除</source>
        <translation>Tessary · Delete</translation>
    </message>
    <message>
        <source>「%1」只存在于历史里，删除后找不回来。确定删除？</source>
        <translation>“%1” exists only in the history and cannot be recovered once deleted. Delete it?</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>详情</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>选择一项查看预览</source>
        <translation>Select an item to preview</translation>
    </message>
    <message>
        <source>点击复制图片到剪贴板</source>
        <translation>Click to copy image to clipboard</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>Filename</translation>
    </message>
    <message>
        <source>尺寸</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>创建</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>SHA-256</source>
        <translation>SHA-256</translation>
    </message>
    <message>
        <source>标签</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>用逗号分隔多个标签 · 回车保存</source>
        <translation>Separate tags with commas · Enter to save</translation>
    </message>
    <message>
        <source>OCR 文本</source>
        <translation>OCR text</translation>
    </message>
    <message>
        <source>复制到剪贴板</source>
        <translation>Copy to Clipboard</translation>
    </message>
    <message>
        <source>收藏</source>
        <translation>Favorite</translation>
    </message>
    <message>
        <source>收藏此截图（防止被自动清理）</source>
        <translation>Favorite this capture (protects it from automatic cleanup)</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>定位</source>
        <translation>Locate</translation>
    </message>
    <message>
        <source>取消收藏</source>
        <translation>Unfavorite</translation>
    </message>
    <message>
        <source>取消收藏（之后可能被自动清理）</source>
        <translation>Unfavorite (it may then be cleaned up automatically)</translation>
    </message>
    <message>
        <source>无法加载预览</source>
        <translation>Cannot load preview</translation>
    </message>
    <message>
        <source>%1 × %2 px</source>
        <translation>%1 × %2 px</translation>
    </message>
    <message>
        <source>收藏 / 取消收藏</source>
        <translation>Favorite / unfavorite</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>定位原文件</source>
        <translation>Locate Source File</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>用查看器打开</source>
        <translation>Open in viewer</translation>
    </message>
    <message>
        <source>修改标签…</source>
        <translation>Edit Tags…</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>创建时间</source>
        <translation>Created at</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>打不开</source>
        <translation>Cannot open</translation>
    </message>
    <message>
        <source>缩略图解码失败 —— 源文件可能被移走、删掉，或者写盘时被中断。
%1</source>
        <translation>Thumbnail decoding failed — the source file may have been moved or deleted, or writing it was interrupted.
%1</translation>
    </message>
    <message>
        <source>已收藏 %1</source>
        <translation>Favorited: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n 张缩略图打不开</source>
        <translation>
            <numerusform>%n thumbnail cannot be opened</numerusform>
            <numerusform>%n thumbnails cannot be opened</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>共 %n 张 · %1</source>
        <translation>
            <numerusform>%n item · %1</numerusform>
            <numerusform>%n items · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>收藏过的不参与这个滚动删除 —— 想长期留着的图先点一下收藏。当前库里共 %n 张。</source>
        <translation>
            <numerusform>Favorites take no part in this rolling deletion — favorite a picture to keep it for good. The library now holds %n capture.</numerusform>
            <numerusform>Favorites take no part in this rolling deletion — favorite a picture to keep it for good. The library now holds %n captures.</numerusform>
        </translation>
    </message>
    <message>
        <source>文件名、标签和 OCR 文本都搜过了。可能这张图还没识别过文字 —— 只有识别过的截图才进全文索引。</source>
        <translation>File names, tags and OCR text were all searched. Maybe the text of this picture was never recognized — only recognized captures are in the full-text index.</translation>
    </message>
    <message numerus="yes">
        <source> · 已列出 %n 张，向下滚动列出其余的</source>
        <translation>
            <numerusform> · %n listed, scroll down for the rest</numerusform>
            <numerusform> · %n listed, scroll down for the rest</numerusform>
        </translation>
    </message>
    <message>
        <source>正在加载预览…</source>
        <translation>Loading the preview…</translation>
    </message>
</context>
<context>
    <name>tessary::HotkeyService</name>
    <message>
        <source>Tessary · 全局快捷键不可用</source>
        <translation>Tessary · Global shortcuts unavailable</translation>
    </message>
    <message>
        <source>这些快捷键没能注册</source>
        <translation>These shortcuts could not be registered</translation>
    </message>
    <message>
        <source> — 这个桌面平台暂不支持全局快捷键</source>
        <translation> — global shortcuts are not supported on this desktop platform yet</translation>
    </message>
    <message>
        <source>、</source>
        <comment>between the hotkeys of a list</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>区域截图</source>
        <translation>Region capture</translation>
    </message>
    <message>
        <source>全屏截图</source>
        <translation>Fullscreen capture</translation>
    </message>
    <message>
        <source>打开历史</source>
        <translation>Open history</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>钉图</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>隐藏钉图</source>
        <translation>Hide pinned images</translation>
    </message>
    <message>
        <source>恢复钉图</source>
        <translation>Show pinned images</translation>
    </message>
    <message>
        <source>自动化紧急停止</source>
        <translation>Emergency stop of automation</translation>
    </message>
    <message>
        <source>AI 对话</source>
        <translation>AI chat</translation>
    </message>
    <message>
        <source>快捷键速查</source>
        <translation>Shortcut Cheat Sheet</translation>
    </message>
    <message>
        <source>屏幕批注</source>
        <translation>Screen annotation</translation>
    </message>
    <message>
        <source>操作流「%1」</source>
        <translation>Workflow &quot;%1&quot;</translation>
    </message>
    <message>
        <source>这个桌面平台暂不支持全局快捷键，以下快捷键不会生效。</source>
        <translation>Global shortcuts are not supported on this desktop platform yet, so these shortcuts will not work.</translation>
    </message>
    <message>
        <source>请从托盘菜单使用这些功能：</source>
        <translation>Use the tray menu for these actions instead:</translation>
    </message>
    <message>
        <source>这些功能不在托盘菜单里：</source>
        <translation>These actions are not in the tray menu:</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <comment>a failed hotkey, then where its action is reached</comment>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>tessary::HotkeysTab</name>
    <message>
        <source>区域截图</source>
        <translation>Region capture</translation>
    </message>
    <message>
        <source>拖框选择区域</source>
        <translation>Drag a region to capture</translation>
    </message>
    <message>
        <source>全屏截图</source>
        <translation>Fullscreen capture</translation>
    </message>
    <message>
        <source>截当前光标所在屏</source>
        <translation>Capture the screen under the cursor</translation>
    </message>
    <message>
        <source>打开历史</source>
        <translation>Open history</translation>
    </message>
    <message>
        <source>弹出历史面板</source>
        <translation>Show the history panel</translation>
    </message>
    <message>
        <source>录屏</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>录制屏幕为 GIF</source>
        <translation>Record the screen as GIF</translation>
    </message>
    <message>
        <source>粘贴为钉图</source>
        <translation>Pin from clipboard</translation>
    </message>
    <message>
        <source>剪贴板图片钉到桌面</source>
        <translation>Pin the clipboard image to the desktop</translation>
    </message>
    <message>
        <source>隐藏钉图</source>
        <translation>Hide pinned images</translation>
    </message>
    <message>
        <source>隐藏所有钉图浮窗</source>
        <translation>Hide every pinned image window</translation>
    </message>
    <message>
        <source>恢复钉图</source>
        <translation>Show pinned images</translation>
    </message>
    <message>
        <source>重新显示已隐藏的钉图</source>
        <translation>Show the pinned images again</translation>
    </message>
    <message>
        <source>AI 对话</source>
        <translation>AI chat</translation>
    </message>
    <message>
        <source>唤起 AI 对话页提问</source>
        <translation>Open the AI chat page to ask something</translation>
    </message>
    <message>
        <source>自动化急停</source>
        <translation>Automation kill switch</translation>
    </message>
    <message>
        <source>立刻中断 AI 鼠键控制</source>
        <translation>Immediately cut off AI mouse and keyboard control</translation>
    </message>
    <message>
        <source>快捷键速查</source>
        <translation>Shortcut Cheat Sheet</translation>
    </message>
    <message>
        <source>打开快捷键速查表</source>
        <translation>Open the shortcut cheat sheet</translation>
    </message>
    <message>
        <source>屏幕批注</source>
        <translation>Screen annotation</translation>
    </message>
    <message>
        <source>桌面透明画布批注 / 穿透</source>
        <translation>Transparent desktop canvas for annotation / click-through</translation>
    </message>
    <message>
        <source>操作流热键</source>
        <translation>Workflow hotkeys</translation>
    </message>
    <message>
        <source>录好的操作流可以绑一个全局键直接跑。它们与上面 11 条共用同一套冲突检测。</source>
        <translation>A recorded workflow can be bound to a global key. They share the conflict check with the 11 hotkeys above.</translation>
    </message>
    <message>
        <source>热键在「任务管理器」这类窗口里按了没反应？那不是冲突</source>
        <translation>Hotkeys do nothing in windows like Task Manager? That&apos;s not a conflict</translation>
    </message>
    <message>
        <source>前台是以管理员身份运行的窗口时，全局热键会被它吞掉；到「通用」页打开「始终以管理员身份启动」。</source>
        <translation>A window running as administrator in front swallows global hotkeys; turn on &quot;Always start as administrator&quot; on the General tab.</translation>
    </message>
    <message>
        <source>全局热键</source>
        <translation>Global hotkeys</translation>
    </message>
    <message>
        <source>点键位框开始录制，按 Esc 取消，按 Backspace 清空。每一行的状态写着这条热键在本机是否真的注册上了。</source>
        <translation>Click a key box to record, Esc cancels, Backspace clears. Each row&apos;s status says whether the hotkey was really registered on this machine.</translation>
    </message>
    <message>
        <source>清空这条热键（也可以在录制时按 Backspace）</source>
        <translation>Clear this hotkey (or press Backspace while recording)</translation>
    </message>
    <message>
        <source>恢复这条的出厂键位：%1</source>
        <translation>Restore the factory key: %1</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>点这一行的「运行」</source>
        <translation>click “Run” on this row</translation>
    </message>
    <message numerus="yes">
        <source>%n 步 · 已运行 %1</source>
        <translation>
            <numerusform>%n step · run %1</numerusform>
            <numerusform>%n steps · run %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 次</source>
        <translation>
            <numerusform>%n time</numerusform>
            <numerusform>%n times</numerusform>
        </translation>
    </message>
    <message>
        <source>还没有录过操作流 —— 去「操作流」页录第一条，再回来给它绑个热键。</source>
        <translation>No workflows yet — record your first one on the Workflows page, then come back to bind a hotkey.</translation>
    </message>
    <message numerus="yes">
        <source>全部 %n 条操作流都绑了热键。</source>
        <translation>
            <numerusform>The %n workflow has a hotkey.</numerusform>
            <numerusform>All %n workflows have a hotkey.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>还有 %n 条操作流没有绑定热键。</source>
        <translation>
            <numerusform>%n workflow has no hotkey yet.</numerusform>
            <numerusform>%n workflows have no hotkey yet.</numerusform>
        </translation>
    </message>
    <message>
        <source>管理操作流 →</source>
        <translation>Manage workflows →</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <source>✓  已注册</source>
        <translation>✓  Registered</translation>
    </message>
    <message>
        <source>未注册 · 此平台不支持全局热键</source>
        <translation>Not registered · no global hotkeys on this platform</translation>
    </message>
    <message>
        <source>这个桌面（X11）上 Tessary 拿不到全局热键；键位照样保存，在程序窗口里仍可用于对应操作。</source>
        <translation>Tessary cannot take global hotkeys on this desktop (X11); the keys are still saved and work inside the program&apos;s own windows.</translation>
    </message>
    <message>
        <source>按下组合键…（Esc 取消）</source>
        <translation>Press a key combo… (Esc to cancel)</translation>
    </message>
    <message>
        <source>操作流「%1」</source>
        <translation>Workflow &quot;%1&quot;</translation>
    </message>
    <message>
        <source>快捷键 %1 被多个动作占用：%2</source>
        <translation>Shortcut %1 is used by multiple actions: %2</translation>
    </message>
    <message>
        <source>%1 的热键</source>
        <translation>Hotkey for %1</translation>
    </message>
    <message>
        <source>点一下，再按下想用的组合键</source>
        <translation>Click, then press the key combination to use</translation>
    </message>
    <message>
        <source>清空 %1 的热键</source>
        <translation>Clear the hotkey for %1</translation>
    </message>
    <message>
        <source>恢复 %1 的出厂热键</source>
        <translation>Restore the default hotkey for %1</translation>
    </message>
    <message>
        <source>运行操作流 %1</source>
        <translation>Run workflow %1</translation>
    </message>
    <message>
        <source>热键冲突</source>
        <translation>Hotkey conflict</translation>
    </message>
</context>
<context>
    <name>tessary::ImageBounds</name>
    <message>
        <source>图片太大：%1 像素，超过了 %2 百万像素的上限</source>
        <translation>The picture is too large: %1 pixels, over the limit of %2 megapixels</translation>
    </message>
    <message>
        <source>图片数据不完整：%1 的数据不可能画出声明的 %2 像素</source>
        <translation>The picture is incomplete: %1 of data cannot hold the %2 pixels it declares</translation>
    </message>
    <message>
        <source>动画太大：每帧 %1 像素，超过了动画每帧 %2 百万像素的上限</source>
        <translation>The animation is too large: %1 pixels a frame, over the limit of %2 megapixels a frame</translation>
    </message>
    <message>
        <source>动画帧数太多：%1 帧，超过了 %2 帧的上限</source>
        <translation>The animation has too many frames: %1, over the limit of %2</translation>
    </message>
    <message>
        <source>剪贴板里的图片读不出来（%1）</source>
        <translation>The picture on the clipboard cannot be read (%1)</translation>
    </message>
    <message>
        <source>图片数据不完整：%1 的文件在它声明的数据结束之前就断了</source>
        <translation>The picture is incomplete: the %1 file breaks off before the data it declares</translation>
    </message>
</context>
<context>
    <name>tessary::ImagePreviewWindow</name>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>实际大小</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>适应窗口</source>
        <translation>Fit to window</translation>
    </message>
    <message>
        <source>关闭 (Esc)</source>
        <translation>Close (Esc)</translation>
    </message>
    <message>
        <source>滚轮缩放 · 拖动平移 · 双击适应 · Esc/点击空白关闭</source>
        <translation>Wheel to zoom · drag to pan · double-click to fit · Esc or click empty area to close</translation>
    </message>
</context>
<context>
    <name>tessary::IntentDialog</name>
    <message>
        <source>错误原因</source>
        <translation>Error causes</translation>
    </message>
    <message>
        <source>标出所有错误信息和异常原因</source>
        <translation>Mark every error message and the cause behind it</translation>
    </message>
    <message>
        <source>操作步骤</source>
        <translation>Steps to follow</translation>
    </message>
    <message>
        <source>按操作流程顺序标出关键步骤</source>
        <translation>Mark the key steps in the order they are performed</translation>
    </message>
    <message>
        <source>可点击元素</source>
        <translation>Clickable elements</translation>
    </message>
    <message>
        <source>只标可点击的按钮和链接</source>
        <translation>Mark only clickable buttons and links</translation>
    </message>
    <message>
        <source>输入字段</source>
        <translation>Input fields</translation>
    </message>
    <message>
        <source>只标可填写的输入框和表单字段</source>
        <translation>Mark only editable inputs and form fields</translation>
    </message>
    <message>
        <source>AI 智能标注</source>
        <translation>AI Smart Annotation</translation>
    </message>
    <message>
        <source>告诉 AI 想重点标什么（可选）</source>
        <translation>Tell the AI what to focus on (optional)</translation>
    </message>
    <message>
        <source>留空或跳过 = 让 AI 自主决定；填入意图 = 针对性标注</source>
        <translation>Leave blank or skip to let the AI decide; state an intent for targeted annotation</translation>
    </message>
    <message>
        <source>例：标出操作步骤 / 框出错误原因 / 只标可点击元素</source>
        <translation>e.g. mark the steps / highlight the cause of the error / only mark clickable elements</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>开始标注</source>
        <translation>Start annotating</translation>
    </message>
</context>
<context>
    <name>tessary::Leftovers</name>
    <message numerus="yes">
        <source>上次中断的写入（导出、录屏或保存）留下的 %n 个临时文件已删掉，共 %1：%2</source>
        <translation>
            <numerusform>%n temporary file that an interrupted write (an export, a recording or a save) left behind was removed, %1: %2</numerusform>
            <numerusform>%n temporary files that an interrupted write (an export, a recording or a save) left behind were removed, %1 in all: %2</numerusform>
        </translation>
    </message>
    <message>
        <source>，</source>
        <comment>between the files of a list</comment>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>tessary::LicenseNotices</name>
    <message>
        <source>以上许可证全文随安装包一并附于程序安装目录的 licenses 文件夹中。</source>
        <translation>The full texts of the licenses above ship with the installer, in the licenses folder of the installation.</translation>
    </message>
    <message>
        <source>以上许可证全文在这台电脑的 %1 文件夹里。</source>
        <translation>The full texts of the licenses above are in the folder %1 on this computer.</translation>
    </message>
    <message>
        <source>Tessary 使用了以下第三方开源组件，谨此致谢。各组件版权归各自作者所有。</source>
        <translation>Tessary uses the open-source components listed below, with thanks. Each component&apos;s rights remain with its authors.</translation>
    </message>
    <message>
        <source>以动态链接方式使用，未修改 Qt 库本身；您有权依据 LGPL v3 替换相应 Qt 动态库。</source>
        <translation>Used via dynamic linking without modifying the Qt libraries themselves; you are entitled to replace the corresponding Qt shared libraries under LGPL v3.</translation>
    </message>
    <message>
        <source>动态链接，用于识别截图与钉图里的二维码和条码。</source>
        <translation>Dynamically linked; reads QR codes and barcodes in captures and pins.</translation>
    </message>
    <message>
        <source>动态链接，用于把加密密钥存进桌面的密钥环。</source>
        <translation>Dynamically linked; keeps the encryption key in the desktop keyring.</translation>
    </message>
    <message>
        <source>公有领域</source>
        <translation>Public domain</translation>
    </message>
    <message>
        <source>随 Qt 的 SQL 驱动使用，保存历史记录。</source>
        <translation>Used through Qt&apos;s SQL driver to store the history.</translation>
    </message>
    <message>
        <source>界面图标的几何路径。</source>
        <translation>The geometry of the interface icons.</translation>
    </message>
    <message>
        <source>本地文字识别引擎 tessary-ocr 动态链接它（还有 Leptonica，BSD 许可）。</source>
        <translation>Dynamically linked by the local text engine tessary-ocr (together with Leptonica, BSD license).</translation>
    </message>
    <message>
        <source>可选的外部程序，装了才会用：以独立可执行程序方式调用（未与本软件链接，也不随本软件分发），用于高质量 GIF 编码；下方链接指向它的源码。</source>
        <translation>An optional external program, used only when installed: run as a separate executable (not linked with this software and not distributed with it) for high-quality GIF encoding; the link below points to its source.</translation>
    </message>
    <message>
        <source>开源许可声明</source>
        <translation>Open Source License Notice</translation>
    </message>
    <message>
        <source>开源软件声明</source>
        <translation>Open Source Software Notice</translation>
    </message>
</context>
<context>
    <name>tessary::LocalOcrEngine</name>
    <message>
        <source>本地 OCR 已取消</source>
        <translation>Local OCR cancelled</translation>
    </message>
    <message>
        <source>本地 OCR 引擎已退出</source>
        <translation>The local OCR engine quit</translation>
    </message>
    <message>
        <source>空图像</source>
        <translation>Empty image</translation>
    </message>
    <message>
        <source>本地 OCR 引擎不可用</source>
        <translation>The local OCR engine is not available</translation>
    </message>
    <message>
        <source>临时图写入失败</source>
        <translation>Could not write the temporary image</translation>
    </message>
    <message>
        <source>本地 OCR 引擎的回答过长</source>
        <translation>The local OCR engine&apos;s answer was too long</translation>
    </message>
    <message>
        <source>本地 OCR 失败 code=%1</source>
        <translation>Local OCR failed, code=%1</translation>
    </message>
    <message>
        <source>本地 OCR 失败</source>
        <translation>Local OCR failed</translation>
    </message>
    <message>
        <source>本地 OCR 超时</source>
        <translation>Local OCR timed out</translation>
    </message>
</context>
<context>
    <name>tessary::McpBridge</name>
    <message>
        <source>Tessary 同时打开的 MCP 连接已达上限(%1 个),这次请求没有被读取 —— 请稍后重试。</source>
        <translation>Tessary already has the most MCP connections it keeps open at once (%1); this request was not read. Please try again shortly.</translation>
    </message>
</context>
<context>
    <name>tessary::McpGuidanceDialog</name>
    <message>
        <source>写入 AI 使用规则 · Codex (AGENTS.md)</source>
        <translation>Write AI usage rules · Codex (AGENTS.md)</translation>
    </message>
    <message>
        <source>写入 AI 使用规则 · Claude Code (CLAUDE.md)</source>
        <translation>Write AI usage rules · Claude Code (CLAUDE.md)</translation>
    </message>
    <message>
        <source>一键接入只是让 AI「连得上」，这一步告诉它「该怎么用」—— 先找到控件上的字或看清位置再点、绝不猜坐标、操作完要回读确认，以及这台电脑上哪些事做不了。规则写在一对标记之间，只替换标记内部，你自己写的内容原样保留，写前还会自动备份。</source>
        <translation>One-click setup only gets the AI connected; this step tells it how to use Tessary — find the words on a control or see where it is before clicking, never guess coordinates, read back after acting, and what this computer cannot do. The rules live between a pair of markers: only the text inside is replaced, anything you wrote yourself is left untouched, and the file is backed up first.</translation>
    </message>
    <message>
        <source>实例：</source>
        <translation>Instance:</translation>
    </message>
    <message>
        <source>重新检测</source>
        <translation>Re-detect</translation>
    </message>
    <message>
        <source>该文件现在的内容（只读）</source>
        <translation>Current file contents (read-only)</translation>
    </message>
    <message>
        <source>将写入的规则（可编辑）</source>
        <translation>Rules to be written (editable)</translation>
    </message>
    <message>
        <source>恢复推荐内容</source>
        <translation>Restore recommended text</translation>
    </message>
    <message>
        <source>合并方式：规则被 `&lt;!-- TESSARY:GUIDANCE:BEGIN --&gt;` … `END` 一对标记圈起来。已有该块就只替换块内，没有就追加到末尾；块外内容（包括块后面的）一律不动。原文件会备份为同名 `.tessary.bak`。写入后已在跑的 AI 会话需要重启才会读到新规则。</source>
        <translation>How merging works: the rules are wrapped in a `&lt;!-- TESSARY:GUIDANCE:BEGIN --&gt;` … `END` marker pair. If that block already exists only its contents are replaced; otherwise the block is appended at the end. Everything outside the block (including text after it) is left untouched. The original file is backed up as `.tessary.bak`. AI sessions already running must be restarted to pick up the new rules.</translation>
    </message>
    <message>
        <source>复制规则</source>
        <translation>Copy rules</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>该文件还不存在 —— 写入会新建它，内容只有 Tessary 的规则块。</source>
        <translation>This file does not exist yet — writing will create it, containing only Tessary&apos;s rules block.</translation>
    </message>
    <message>
        <source>（该文件还不存在 —— 写入时会自动创建）</source>
        <translation>(this file does not exist yet — it will be created on write)</translation>
    </message>
    <message>
        <source>新建并写入</source>
        <translation>Create and write</translation>
    </message>
    <message>
        <source>文件已存在但还没有 Tessary 规则 —— 写入会**追加到末尾**，你原有的内容一行不动。</source>
        <translation>The file exists but has no Tessary rules yet — writing will **append to the end**, leaving every existing line untouched.</translation>
    </message>
    <message>
        <source>规则已是最新版本 —— 再次写入只会用右栏内容替换标记块内部（改过右栏才需要写）。</source>
        <translation>The rules are already up to date — writing again just replaces the inside of the marker block with the right-hand pane (only needed if you edited it).</translation>
    </message>
    <message>
        <source>规则是旧版本 —— 写入会**就地替换标记块内部**，块外你自己写的内容一行不动。</source>
        <translation>The rules are outdated — writing will **replace the inside of the marker block in place**, leaving everything you wrote outside it untouched.</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>Write failed</translation>
    </message>
    <message>
        <source>目标不在可写入列表内（实例可能已被删除）：
%1</source>
        <translation>Target is not in the writable list (the instance may have been removed):
%1</translation>
    </message>
    <message>
        <source>已写入</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>规则已写入：
%1

原文件已备份为 %2

注意：已经在跑的 AI 会话不会自动重读规则，需要重启该客户端才生效。</source>
        <translation>Rules written to:
%1

The original file was backed up as %2

Note: AI sessions already running will not reload the rules automatically — restart that client for them to take effect.</translation>
    </message>
    <message>
        <source>规则已写入：
%1

注意：已经在跑的 AI 会话不会自动重读规则，需要重启该客户端才生效。</source>
        <translation>Rules written to:
%1

Note: AI sessions already running will not reload the rules automatically — restart that client for them to take effect.</translation>
    </message>
    <message>
        <source>○ 未创建</source>
        <translation>○ Not created</translation>
    </message>
    <message>
        <source>○ 未写入</source>
        <translation>○ Not written</translation>
    </message>
    <message>
        <source>✓ 已是最新</source>
        <translation>✓ Up to date</translation>
    </message>
    <message>
        <source>⚠ 可更新</source>
        <translation>⚠ Update available</translation>
    </message>
</context>
<context>
    <name>tessary::McpPanel</name>
    <message>
        <source>开发构建</source>
        <translation>Developer build</translation>
    </message>
    <message>
        <source>生产构建</source>
        <translation>Installed build</translation>
    </message>
    <message>
        <source>当前跑的是本地编译版。entry name = tessary-dev，与生产版的 tessary 隔离，
两份构建可以同时接入同一个客户端而不互相顶掉。</source>
        <translation>This is a locally compiled build. entry name = tessary-dev, kept apart from the installed tessary,
so both builds can be connected to the same client without replacing each other.</translation>
    </message>
    <message>
        <source>当前跑的是正式安装版。entry name = tessary。</source>
        <translation>This is the installed build. entry name = tessary.</translation>
    </message>
    <message>
        <source>工具数未自检</source>
        <translation>Tool count not tested</translation>
    </message>
    <message>
        <source>协议未协商</source>
        <translation>Protocol not negotiated</translation>
    </message>
    <message>
        <source>这是本地编译版 —— 走 .dev 桥，在客户端里写成另一条 entry。安装到正式位置之后请回来重新接入，生成指向新路径的配置。</source>
        <translation>This is a local build — it uses the .dev bridge and is written as a separate entry in each client. After installing to the real location, come back and connect again so the configuration points to the new path.</translation>
    </message>
    <message>
        <source>外部 AI 客户端按上面这个路径 spawn 一个 MCP 子进程。程序移动过位置或升级换了目录，配置就会变成「指向旧程序」—— 客户端不会报错，但连不上。下面每张卡都会实时校验这一点。</source>
        <translation>External AI clients spawn an MCP subprocess from the path above. If the program is moved or an upgrade changes its folder, the configuration &quot;points to an old program&quot; — the client shows no error, but cannot connect. Every card below checks this live.</translation>
    </message>
    <message>
        <source>打开配置目录</source>
        <translation>Open program folder</translation>
    </message>
    <message>
        <source>打开 MCP 配置目录</source>
        <translation>Open the MCP program folder</translation>
    </message>
    <message>
        <source>重新自检</source>
        <translation>Run self-test again</translation>
    </message>
    <message>
        <source>重新自检 MCP 链路</source>
        <translation>Test the MCP connection again</translation>
    </message>
    <message>
        <source>目录不存在：%1</source>
        <translation>Folder does not exist: %1</translation>
    </message>
    <message>
        <source>MCP 未自检</source>
        <translation>MCP not tested</translation>
    </message>
    <message>
        <source>MCP 链路正常 · %1 个工具</source>
        <translation>MCP connection OK · %1 tools</translation>
    </message>
    <message>
        <source>MCP 自检未通过</source>
        <translation>MCP self-test failed</translation>
    </message>
    <message>
        <source>鼠键已关闭</source>
        <translation>Mouse and keyboard off</translation>
    </message>
    <message>
        <source>鼠键始终允许</source>
        <translation>Mouse and keyboard always allowed</translation>
    </message>
    <message>
        <source>鼠键已授权 · 剩余 %1</source>
        <translation>Mouse and keyboard armed · %1 remaining</translation>
    </message>
    <message>
        <source>鼠键未授权</source>
        <translation>Mouse and keyboard not armed</translation>
    </message>
    <message>
        <source>急停 Ctrl+Alt+Esc</source>
        <translation>Emergency stop Ctrl+Alt+Esc</translation>
    </message>
    <message>
        <source>写规则</source>
        <translation>Write rules</translation>
    </message>
    <message>
        <source>写规则 ●</source>
        <translation>Write rules ●</translation>
    </message>
    <message>
        <source>AI 客户端</source>
        <translation>AI clients</translation>
    </message>
    <message>
        <source>全部更新指向</source>
        <translation>Re-point all</translation>
    </message>
    <message>
        <source>把所有指向旧程序的客户端更新为当前程序</source>
        <translation>Update every client that points to an old program to this program</translation>
    </message>
    <message>
        <source>一键写入</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>复制 TOML</source>
        <translation>Copy TOML</translation>
    </message>
    <message>
        <source>复制 JSON</source>
        <translation>Copy JSON</translation>
    </message>
    <message>
        <source>已复制 TOML 片段到剪贴板</source>
        <translation>TOML snippet copied to clipboard</translation>
    </message>
    <message>
        <source>已复制 JSON 片段到剪贴板</source>
        <translation>JSON snippet copied to clipboard</translation>
    </message>
    <message>
        <source>Cursor 没有全局记忆文件 —— 规则是项目级的，点开会把正文复制到剪贴板，粘到项目根的 AGENTS.md 或 .cursor/rules/ 里</source>
        <translation>Cursor has no global memory file — its rules are per project. Clicking copies the rules to the clipboard; paste them into the project root&apos;s AGENTS.md or under .cursor/rules/</translation>
    </message>
    <message>
        <source>告诉 AI 该怎么用 Tessary（先找到再点、绝不猜坐标、操作完要回读确认、这台电脑上做不了的事）。写入前可与现有文件左右对照。</source>
        <translation>Tell the AI how to use Tessary (find it first, never guess coordinates, read back after acting, what this computer cannot do). You can compare with the current file side by side before writing.</translation>
    </message>
    <message>
        <source>规则已复制</source>
        <translation>Rules copied</translation>
    </message>
    <message>
        <source>Cursor 没有全局记忆文件，规则是「项目级」的。

已把规则复制到剪贴板 —— 粘到你项目根目录的 AGENTS.md，或 .cursor/rules/ 下的任一规则文件里即可。</source>
        <translation>Cursor has no global memory file; its rules are per project.

The rules are on the clipboard — paste them into AGENTS.md in your project&apos;s root folder, or into any rules file under .cursor/rules/.</translation>
    </message>
    <message>
        <source>复制命令</source>
        <translation>Copy command</translation>
    </message>
    <message>
        <source>已复制 CLI 命令到剪贴板</source>
        <translation>CLI command copied to clipboard</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>打开配置文件所在目录</source>
        <translation>Open the folder containing the config file</translation>
    </message>
    <message>
        <source>目录尚不存在 — 接入后会自动创建</source>
        <translation>The folder does not exist yet — it is created when you connect</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>移除失败：%1</source>
        <translation>Disconnect failed: %1</translation>
    </message>
    <message>
        <source>已从 %1 移除 —— 重启 %1 生效</source>
        <translation>Removed from %1 — restart %1 for it to take effect</translation>
    </message>
    <message>
        <source>%1 中本就没有这条 entry</source>
        <translation>%1 had no such entry</translation>
    </message>
    <message>
        <source>没检测到这个客户端的配置目录 —— 装了之后回来点「一键写入」。</source>
        <translation>No configuration folder found for this client — install it, then come back and click &quot;Connect&quot;.</translation>
    </message>
    <message>
        <source>配置目录在，但还没有 tessary 这条 entry。</source>
        <translation>The configuration folder exists, but has no tessary entry yet.</translation>
    </message>
    <message>
        <source>配置指向当前程序。多实例客户端 —— 「重新接入」会列出所有实例让你勾选。</source>
        <translation>The configuration points to this program. Multi-instance client — &quot;Rewrite config&quot; lists every instance for you to tick.</translation>
    </message>
    <message>
        <source>配置指向当前程序，可以直接用。</source>
        <translation>The configuration points to this program and is ready to use.</translation>
    </message>
    <message>
        <source>重写配置</source>
        <translation>Rewrite config</translation>
    </message>
    <message>
        <source>配置里写的是 %1 —— 那不是当前这个程序。客户端不会报错，但 spawn 出来的东西连不上。</source>
        <translation>The configuration names %1 — that is not this program. The client shows no error, but what it spawns cannot connect.</translation>
    </message>
    <message>
        <source>更新指向</source>
        <translation>Re-point</translation>
    </message>
    <message>
        <source>更新为指向当前程序</source>
        <translation>Update the entry to point at this program</translation>
    </message>
    <message>
        <source>配置文件存在但读不出来（格式坏了？）。接入 / 移除都会拒绝改写 —— 先修好这个文件，免得把你原有的配置写没了。</source>
        <translation>The configuration file exists but cannot be read (broken format?). Connect and disconnect both refuse to rewrite it — fix the file first, so your own configuration is not lost.</translation>
    </message>
    <message>
        <source>接入 %1</source>
        <translation>Connect %1</translation>
    </message>
    <message>
        <source>将向以下配置文件写入 MCP 服务条目「%1」。
勾选需要接入的目标 —— 可只选部分，也可全选：</source>
        <translation>The MCP server entry &quot;%1&quot; will be written to the configuration files below.
Tick the targets to connect — some or all:</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>接入选中</source>
        <translation>Connect selected</translation>
    </message>
    <message>
        <source>部分成功：%1 个已接入，%2 个失败</source>
        <translation>Partially done: %1 connected, %2 failed</translation>
    </message>
    <message>
        <source>未选择任何目标</source>
        <translation>No target selected</translation>
    </message>
    <message>
        <source>接入失败：%1</source>
        <translation>Connection failed: %1</translation>
    </message>
    <message>
        <source>没有指向旧程序的客户端 — 无需更新</source>
        <translation>No client points to an old program — nothing to update</translation>
    </message>
    <message>
        <source>%1 个成功，%2 个失败：%3</source>
        <translation>%1 succeeded, %2 failed: %3</translation>
    </message>
    <message>
        <source>安全门控</source>
        <translation>Safety gates</translation>
    </message>
    <message>
        <source>关掉的能力，AI 调到就直接被拒 —— 拒绝同样会记进下面的审计</source>
        <translation>What is switched off is refused when the AI calls it — refusals are recorded in the audit below too</translation>
    </message>
    <message>
        <source>允许 AI 截屏</source>
        <translation>Allow AI to take screenshots</translation>
    </message>
    <message>
        <source>screenshot_* 全家。关掉之后 MCP 基本等于废了 —— 这是它的核心价值</source>
        <translation>The whole screenshot_* family. Without it MCP is close to useless — this is its core value</translation>
    </message>
    <message>
        <source>允许 AI 录屏</source>
        <translation>Allow AI to record the screen</translation>
    </message>
    <message>
        <source>recording_start。截图是一瞬间一帧，录屏是持续采集屏幕并存成文件 —— 所以它单列一条，且出厂就是关的。这个版本只录 GIF，不采声音，AI 发起的录制还有时长上限</source>
        <translation>recording_start. A screenshot is one frame; a recording captures the screen continuously and saves it as a file — so it has its own switch, off by default. This build records GIF only, without sound, and recordings started by the AI have a length limit</translation>
    </message>
    <message>
        <source>允许 AI 删除历史记录</source>
        <translation>Allow AI to delete history</translation>
    </message>
    <message>
        <source>delete_shot 只删记录和内部副本，保存目录里的原图不动；记录本身删了不可恢复</source>
        <translation>delete_shot removes only the record and the internal copy, never the original in your save folder; a deleted record cannot be restored</translation>
    </message>
    <message>
        <source>主程序没开时自动拉起</source>
        <translation>Start the program when it is not running</translation>
    </message>
    <message>
        <source>只管 tessary --mcp 这种接法：AI 调用时主程序没开，就先在后台把它拉起来。本页写进客户端的 tessary-mcp 从不启动主程序，只回 need_gui。关掉后 tessary --mcp 也只回 need_gui，绝不在后台凭空启动进程</source>
        <translation>Applies only to clients set up with tessary --mcp: when the program is not running at an AI call, it is started in the background first. tessary-mcp, which this page writes into the clients, never starts the program and only answers need_gui. Off: tessary --mcp only answers need_gui too and never starts anything in the background</translation>
    </message>
    <message>
        <source>AI 截的图自动进历史</source>
        <translation>Keep the AI&apos;s screenshots in history</translation>
    </message>
    <message>
        <source>带紫色 AI 徽章，方便回头翻。它们也占历史的容量，但满了先删 AI 截的图，你自己截的不会被它们挤掉。关掉则只存进 AI 文件夹 —— 代价是标注 / 钉图 / 复制拿不到 id</source>
        <translation>Marked with a purple AI badge, easy to find later. They count toward the history&apos;s limit, but when it is full the AI&apos;s screenshots go first, so they never push out your own captures. When off they are only saved in the AI folder — annotate / pin / copy then get no id</translation>
    </message>
    <message>
        <source>鼠键自动化</source>
        <translation>Mouse and keyboard automation</translation>
    </message>
    <message>
        <source>这一栏和上面的门控不是一个量级：它让 AI 真的移动和点按你的鼠标（这个平台上不给它键盘）</source>
        <translation>This is a different league from the gates above: it lets the AI really move and click your mouse (on this platform it gets no keyboard)</translation>
    </message>
    <message>
        <source>急停：Ctrl + Alt + Esc</source>
        <translation>Emergency stop: Ctrl + Alt + Esc</translation>
    </message>
    <message>
        <source>任何时候按下都会立刻把授权写成过期，正在进行的操作当场中断。</source>
        <translation>Pressing it at any time expires the permission at once and interrupts what is running.</translation>
    </message>
    <message>
        <source>随时收回：点「立即收回」或关掉总开关</source>
        <translation>Revoke at any time: click &quot;Revoke now&quot; or turn off the master switch</translation>
    </message>
    <message>
        <source>这个平台上没有急停热键，AI 也不会因为你动了鼠标而让路 —— 授权期间它照常点击。要停下，点右边的「立即收回」或关掉下面的总开关，下一次鼠键调用就会被拒。</source>
        <translation>There is no emergency-stop hotkey on this platform, and the AI does not give way when you move the mouse — while armed it keeps clicking. To stop it, click &quot;Revoke now&quot; on the right or turn off the master switch below; the next mouse or keyboard call is then refused.</translation>
    </message>
    <message>
        <source>剩余授权时间</source>
        <translation>Time left</translation>
    </message>
    <message>
        <source>立即收回</source>
        <translation>Revoke now</translation>
    </message>
    <message>
        <source>立即收回 AI 鼠键授权</source>
        <translation>Revoke the AI mouse-and-keyboard permission now</translation>
    </message>
    <message>
        <source>允许 AI 控制鼠标键盘</source>
        <translation>Allow AI to control mouse and keyboard</translation>
    </message>
    <message>
        <source>总开关。关掉之后 click / scroll / mouse_move 等鼠键工具一律拒绝（这个平台上 type_text / press_key / drag 本来就不支持）</source>
        <translation>Master switch. When off, click / scroll / mouse_move and every other mouse or keyboard tool is refused (type_text / press_key / drag are not supported on this platform anyway)</translation>
    </message>
    <message>
        <source>始终允许（不限时）</source>
        <translation>Always allow (no time limit)</translation>
    </message>
    <message>
        <source>跳过下面的限时闸门。方便，但等于把钥匙一直插在门上 —— 建议只在自己的开发机上开</source>
        <translation>Skips the timed gate below. Convenient, but like leaving the key in the door — only turn it on for your own development machine</translation>
    </message>
    <message>
        <source>始终允许 AI 控制鼠键，不限时</source>
        <translation>Always allow AI mouse and keyboard control, without a time limit</translation>
    </message>
    <message>
        <source>每次授权时长</source>
        <translation>Arming duration</translation>
    </message>
    <message>
        <source>点「立即授权」后能用多久。到点自动收回，不需要你记得关</source>
        <translation>How long &quot;Arm now&quot; lasts. It is revoked automatically when the time is up</translation>
    </message>
    <message>
        <source>1 分钟</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>5 分钟</source>
        <translation>5 minutes</translation>
    </message>
    <message>
        <source>15 分钟</source>
        <translation>15 minutes</translation>
    </message>
    <message>
        <source>30 分钟</source>
        <translation>30 minutes</translation>
    </message>
    <message>
        <source>%1 秒（自定义）</source>
        <translation>%1 s (custom)</translation>
    </message>
    <message>
        <source>授权状态</source>
        <translation>Arming state</translation>
    </message>
    <message>
        <source>三道闸依次生效：总开关 → 是否始终允许 → 限时授权。这个平台上没有敏感窗口检查：授权期间 AI 点到哪里都照常执行</source>
        <translation>Three gates apply in order: master switch → always allow → timed arming. This platform has no sensitive-window check: while armed, the AI clicks wherever it aims</translation>
    </message>
    <message>
        <source>立即授权</source>
        <translation>Arm now</translation>
    </message>
    <message>
        <source>已授权 %1 秒 —— AI 现在可以移动和点按鼠标</source>
        <translation>Armed for %1 s — the AI can now move and click the mouse</translation>
    </message>
    <message>
        <source>已急停：AI 鼠键授权已全部收回（含「始终允许」）</source>
        <translation>Stopped: all AI mouse-and-keyboard permission revoked (including &quot;Always allow&quot;)</translation>
    </message>
    <message>
        <source>○ 总开关已关 —— 所有鼠键工具一律拒绝</source>
        <translation>○ Master switch off — every mouse and keyboard tool is refused</translation>
    </message>
    <message>
        <source>已关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>⚠ 始终允许（不限时）· AI 随时可移动和点按鼠标</source>
        <translation>⚠ Always allowed (no time limit) · the AI may move and click the mouse at any time</translation>
    </message>
    <message>
        <source>○ 未授权（AI 鼠键操作会被拒）</source>
        <translation>○ Not armed (AI mouse and keyboard calls are refused)</translation>
    </message>
    <message>
        <source>✓ 已授权 · 剩余 %1</source>
        <translation>✓ Armed · %1 remaining</translation>
    </message>
    <message>
        <source>立即授权 %1 分钟</source>
        <translation>Arm now for %1 min</translation>
    </message>
    <message>
        <source>立即授权 %1 秒</source>
        <translation>Arm now for %1 s</translation>
    </message>
    <message>
        <source>链路自检</source>
        <translation>Connection self-test</translation>
    </message>
    <message>
        <source>从「找得到 sidecar」一路验到「真跑一次工具调用能拿到结果」—— 不是只看进程还活着就算通</source>
        <translation>Checks everything from &quot;the sidecar can be found&quot; to &quot;a real round trip gets an answer&quot; — a process that merely runs does not count as connected</translation>
    </message>
    <message>
        <source>还没跑过</source>
        <translation>Not run yet</translation>
    </message>
    <message>
        <source>开始自检</source>
        <translation>Start self-test</translation>
    </message>
    <message>
        <source>开始 MCP 链路自检</source>
        <translation>Start the MCP connection self-test</translation>
    </message>
    <message>
        <source>点「开始自检」—— 输出会逐行追加到这里（会 spawn 一个 MCP 子进程做真握手，约 1~2 秒）</source>
        <translation>Click &quot;Start self-test&quot; — the output is appended here line by line (it spawns an MCP subprocess for a real handshake, about 1–2 seconds)</translation>
    </message>
    <message>
        <source>MCP 链路往返 OK · server=%1 · build=%2 · 协议=%3 · 工具数=%4 · 耗时=%5ms</source>
        <translation>MCP round trip OK · server=%1 · build=%2 · protocol=%3 · tools=%4 · %5 ms</translation>
    </message>
    <message>
        <source>MCP 链路往返失败：%1</source>
        <translation>MCP round trip failed: %1</translation>
    </message>
    <message>
        <source>%1 个工具可用</source>
        <translation>%1 tools available</translation>
    </message>
    <message>
        <source>工具清单取不到</source>
        <translation>Tool list unavailable</translation>
    </message>
    <message>
        <source>协议 %1</source>
        <translation>Protocol %1</translation>
    </message>
    <message>
        <source>通过</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>未通过</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>平台：Linux / X11 — 窗口激活与控制、界面元素、输入文字、按键和拖动都不支持；单个窗口只在它露在屏幕上时截得到；指针移动、点击和滚轮可用</source>
        <translation>Platform: Linux / X11 — window activation and control, UI elements, typing, key presses and drag are not supported; a single window can be captured only while it shows on screen; pointer moves, clicks and the wheel work</translation>
    </message>
    <message>
        <source>──── Linux / X11 平台，后续测试跳过 ────</source>
        <translation>──── Linux / X11 — skipping the remaining tests ────</translation>
    </message>
    <message>
        <source>按工具名 / 发起方筛</source>
        <translation>Filter by tool or caller</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>调用审计</source>
        <translation>Call audit</translation>
    </message>
    <message>
        <source>审计只留在本机（history.db 的 mcp_audit 表），不上传。参数里的长文本会截断成摘要</source>
        <translation>The audit stays on this machine (the mcp_audit table of history.db) and is never uploaded. Long parameter texts are cut down to a summary</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tool</translation>
    </message>
    <message>
        <source>参数摘要</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>发起方</source>
        <translation>Caller</translation>
    </message>
    <message>
        <source>图</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>这次调用返回的图像（因为你打开了「记录截屏返回的图像」）</source>
        <translation>The image this call returned (kept because “Keep images returned by screenshots” is on)</translation>
    </message>
    <message>
        <source>门控拒绝</source>
        <translation>Refused by gate</translation>
    </message>
    <message>
        <source>最近 %1 条</source>
        <translation>Latest %1</translation>
    </message>
    <message>
        <source>%1 / %2 条命中</source>
        <translation>%1 / %2 match</translation>
    </message>
    <message>
        <source>%1 次被拒</source>
        <translation>%1 refused</translation>
    </message>
    <message>
        <source>导出 MCP 调用审计</source>
        <translation>Export the MCP call audit</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>写不了这个文件：%1</source>
        <translation>Cannot write this file: %1</translation>
    </message>
    <message>
        <source>已导出到 %1</source>
        <translation>Exported to %1</translation>
    </message>
    <message numerus="yes">
        <source>%n 个指向旧程序</source>
        <translation>
            <numerusform>%n points to an old program</numerusform>
            <numerusform>%n point to an old program</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已接入 %n 个配置 —— 重启对应客户端生效%1</source>
        <translation>
            <numerusform>Connected %n configuration — restart the client for it to take effect%1</numerusform>
            <numerusform>Connected %n configurations — restart the clients for it to take effect%1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> · 并清理了 %n 个失效残留</source>
        <translation>
            <numerusform> · and cleaned up %n stale entry</numerusform>
            <numerusform> · and cleaned up %n stale entries</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已把 %n 个客户端更新为指向当前程序 — 重启对应客户端生效</source>
        <translation>
            <numerusform>Updated %n client to point at this program — restart it for it to take effect</numerusform>
            <numerusform>Updated %n clients to point at this program — restart them for it to take effect</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 / %n 个客户端已接入</source>
        <translation>
            <numerusform>%1 / %n client connected</numerusform>
            <numerusform>%1 / %n clients connected</numerusform>
        </translation>
    </message>
    <message>
        <source>MCP 是什么</source>
        <translation>What is MCP</translation>
    </message>
    <message>
        <source>MCP（Model Context Protocol）是 AI 客户端调用外部工具的一套约定。

Tessary 在这里是**被调用的那一方**：它把截屏、翻历史、在图上标注、钉图、列出和截取窗口、移动和点按鼠标这些能力打包成工具，交给你自己的 AI 客户端（Claude Code / Cursor / Codex 等）。

接上之后，你可以直接对 AI 说「看一下我屏幕」「把刚才那张截图标出来」，它就会通过这条通道调用 Tessary 来做。

这条通道上的每一次调用都会写进本机审计（不上传），并且受本页的门控开关约束 —— 关掉的能力，AI 调到就直接被拒。</source>
        <translation>MCP (Model Context Protocol) is a convention by which AI clients call outside tools.

Here Tessary is **the side being called**: it packages capturing the screen, browsing the history, annotating images, pinning, listing and capturing windows, and moving and clicking the mouse as tools for your own AI client (Claude Code / Cursor / Codex and others).

Once connected, you can simply tell the AI &quot;look at my screen&quot; or &quot;mark up the screenshot I just took&quot;, and it calls Tessary through this channel to do it.

Every call on this channel is written to the local audit log (never uploaded) and is bound by the switches on this page — a capability that is switched off is refused as soon as the AI calls it.</translation>
    </message>
    <message>
        <source>按工具名或发起方筛选调用审计</source>
        <translation>Filter the call audit by tool name or caller</translation>
    </message>
</context>
<context>
    <name>tessary::MediaPlatform</name>
    <message>
        <source>此版本不支持 MP4 录制，请改用 GIF</source>
        <translation>This build cannot record MP4; record a GIF instead</translation>
    </message>
    <message>
        <source>此版本不支持录音</source>
        <translation>This build does not record sound</translation>
    </message>
    <message>
        <source>此版本预览时不出声</source>
        <translation>This build plays previews without sound</translation>
    </message>
    <message>
        <source>此版本不支持视频裁剪</source>
        <translation>This build cannot trim video</translation>
    </message>
</context>
<context>
    <name>tessary::MessageDispatch</name>
    <message>
        <source>不认识这个请求：%1</source>
        <translation>Unknown request: %1</translation>
    </message>
</context>
<context>
    <name>tessary::MixedAudioSource</name>
    <message>
        <source>混音器未初始化</source>
        <translation>The sound mixer is not initialized</translation>
    </message>
</context>
<context>
    <name>tessary::NetworkProxy</name>
    <message>
        <source>直连（不使用代理）</source>
        <translation>Direct (no proxy)</translation>
    </message>
    <message>
        <source>手动（地址不完整，按直连处理）</source>
        <translation>Manual (address incomplete, treated as direct)</translation>
    </message>
    <message>
        <source>手动 %1://%2:%3%4</source>
        <translation>Manual %1://%2:%3%4</translation>
    </message>
    <message>
        <source>（带认证）</source>
        <translation> (with credentials)</translation>
    </message>
    <message>
        <source>跟随系统代理</source>
        <translation>Follow the system proxy</translation>
    </message>
</context>
<context>
    <name>tessary::OcrCard</name>
    <message>
        <source>文字识别</source>
        <translation>Text recognition</translation>
    </message>
    <message>
        <source>自动（本地优先，失败用 AI）</source>
        <translation>Automatic (local first, AI on failure)</translation>
    </message>
    <message>
        <source>仅本地引擎（离线，不用 Key）</source>
        <translation>Local engine only (offline, no API key)</translation>
    </message>
    <message>
        <source>仅 AI（联网，需 API Key）</source>
        <translation>AI only (online, API key required)</translation>
    </message>
    <message>
        <source>作用于：右键「识别文字」、AI 智能标注、截图后翻译、以及 MCP 的 OCR 工具。
不作用于：截图/钉图上的「拖选复制文字」—— 那是后台自动触发的，固定只用本地引擎。</source>
        <translation>Applies to: &quot;Recognize text&quot; in the context menu, AI smart annotation, post-capture translation and the MCP OCR tools.
Does not apply to drag-select-to-copy text on captures and pins — that runs automatically in the background and always uses the local engine.</translation>
    </message>
    <message>
        <source>识别引擎</source>
        <translation>Recognition engine</translation>
    </message>
    <message>
        <source>作用于：右键「识别文字」、AI 智能标注、截图后翻译、MCP 的 OCR 工具。
「拖选复制文字」不受此项影响 —— 它后台自动触发，固定用本地引擎（不联网、不耗 AI 额度），未安装引擎时该功能静默关闭。</source>
        <translation>Applies to: &quot;Recognize text&quot; in the context menu, AI smart annotation, post-capture translation and the MCP OCR tools.
Drag-select-to-copy text is unaffected — it runs automatically in the background and always uses the local engine (offline, no AI quota). Without the engine installed, that feature is silently off.</translation>
    </message>
    <message>
        <source>识别后自动复制到剪贴板</source>
        <translation>Copy to clipboard after recognition</translation>
    </message>
    <message>
        <source>关掉则只把结果存进历史、在提示里告诉你识别了多少字，由你自己去历史里挑要哪几行。</source>
        <translation>When off, results only go into the history and a notice tells you how many characters were recognized; pick the lines you want from the history yourself.</translation>
    </message>
    <message>
        <source>下载引擎</source>
        <translation>Download engine</translation>
    </message>
    <message>
        <source>指定已下载的目录…</source>
        <translation>Point to a downloaded folder…</translation>
    </message>
    <message>
        <source>已经下载并解压过引擎时用这个；程序不解压压缩包，请选解压后的目录</source>
        <translation>Use this when you have already downloaded and unpacked the engine; the program does not unpack archives, so choose the unpacked folder</translation>
    </message>
    <message>
        <source>卸载</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <source>选择解压后的引擎目录（内含引擎程序与模型）</source>
        <translation>Choose the unpacked engine folder (with the engine program and its models)</translation>
    </message>
    <message>
        <source>将删除 %1。
删除后「本地识别」不可用，可随时重新下载。</source>
        <translation>This deletes %1.
Local recognition will stop working, but you can download it again any time.</translation>
    </message>
    <message>
        <source>卸载本地 OCR 引擎</source>
        <translation>Uninstall the local OCR engine</translation>
    </message>
    <message numerus="yes">
        <source>正在下载引擎… %1/%n 个文件 · %2 / %3 MB</source>
        <translation>
            <numerusform>Downloading the engine… %1/%n file · %2 / %3 MB</numerusform>
            <numerusform>Downloading the engine… %1/%n files · %2 / %3 MB</numerusform>
        </translation>
    </message>
    <message>
        <source>本地 OCR 引擎</source>
        <translation>Local OCR engine</translation>
    </message>
    <message>
        <source>引擎已安装，现在可以离线识别文字了。</source>
        <translation>The engine is installed — text recognition now works offline.</translation>
    </message>
    <message>
        <source>已安装 · 本地识别引擎（基于 Tesseract）v%1 · 占用 %2 · 离线可用，不消耗 AI 额度</source>
        <translation>Installed · local recognition engine (Tesseract-based) v%1 · %2 on disk · works offline and uses no AI quota</translation>
    </message>
    <message>
        <source>重新下载</source>
        <translation>Download again</translation>
    </message>
    <message>
        <source>可用 · 本地识别引擎 %1 · 离线可用，不消耗 AI 额度</source>
        <translation>Ready · local recognition engine %1 · works offline and uses no AI quota</translation>
    </message>
    <message>
        <source>未安装 —— 「本地识别」「拖选复制文字」以及 MCP 的 OCR 工具都不可用。
本地识别引擎（基于 Tesseract）不随安装包发布；下载一次后永久离线可用，不需要 API Key。下载时显示实际大小。</source>
        <translation>Not installed — local recognition, drag-select-to-copy text and the MCP OCR tools are all unavailable.
The local recognition engine (Tesseract-based) does not ship with the installer. Download it once and it works offline for good, with no API key. The real size is shown while it downloads.</translation>
    </message>
    <message>
        <source>正在获取引擎清单…</source>
        <translation>Fetching the engine manifest…</translation>
    </message>
    <message>
        <source>正在安装…</source>
        <translation>Installing…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>tessary::OcrEngineInstaller</name>
    <message>
        <source>已取消。</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>程序目录不可写：%1
请把 Tessary 装在当前用户可写的位置，或用「指定已下载的引擎目录」手动安装。</source>
        <translation>The program directory is not writable: %1
Install Tessary somewhere the current user can write to, or install manually via &quot;Point to a downloaded engine folder&quot;.</translation>
    </message>
    <message>
        <source>获取引擎清单失败：%1
可改用「从官方手动下载」。</source>
        <translation>Failed to fetch the engine manifest: %1
You can use &quot;Download manually from the official site&quot; instead.</translation>
    </message>
    <message>
        <source>%1 秒内没有收到任何数据</source>
        <translation>No data received for %1 s</translation>
    </message>
    <message>
        <source>本版本没有内置引擎清单的校验值，无法验证下载，已停止。请改用「指定已下载的引擎目录」手动安装。</source>
        <translation>This build has no pinned digest of the engine manifest, so the download cannot be verified and was stopped. Install manually via &quot;Point to a downloaded engine folder&quot;.</translation>
    </message>
    <message>
        <source>引擎清单校验失败（SHA-256 不符），可能被中间网络篡改，已停止。</source>
        <translation>The engine manifest failed verification (SHA-256 mismatch) — it may have been altered in transit. Stopped.</translation>
    </message>
    <message>
        <source>引擎清单格式错误：%1</source>
        <translation>Malformed engine manifest: %1</translation>
    </message>
    <message>
        <source>引擎清单版本不符（远端 %1，本程序需要 %2）。</source>
        <translation>Engine manifest version mismatch (remote %1, this build needs %2).</translation>
    </message>
    <message>
        <source>引擎清单为空。</source>
        <translation>The engine manifest is empty.</translation>
    </message>
    <message>
        <source>引擎清单条目不完整。</source>
        <translation>An entry in the engine manifest is incomplete.</translation>
    </message>
    <message>
        <source>引擎清单包含非法路径：%1</source>
        <translation>The engine manifest contains an illegal path: %1</translation>
    </message>
    <message>
        <source>%1 校验失败（文件大小或哈希不符），可能下载不完整或被中间网络篡改。再点一次「下载」重试。</source>
        <translation>%1 failed verification (size or hash mismatch) — the download may be incomplete or was altered in transit. Click &quot;Download&quot; again to retry.</translation>
    </message>
    <message>
        <source>下载 %1 失败：%2
再点一次「下载」会从断点继续。</source>
        <translation>Failed to download %1: %2
Click &quot;Download&quot; again to resume where it stopped.</translation>
    </message>
    <message>
        <source>无法创建目录：%1</source>
        <translation>Cannot create directory: %1</translation>
    </message>
    <message>
        <source>无法写入：%1</source>
        <translation>Cannot write: %1</translation>
    </message>
    <message>
        <source>下载完成，但未在引擎包里找到可执行文件 —— 清单可能有误。</source>
        <translation>Download finished, but no executable was found in the engine package — the manifest may be wrong.</translation>
    </message>
    <message>
        <source>无法替换已有引擎目录（可能正在被占用）：%1</source>
        <translation>Cannot replace the existing engine folder (it may be in use): %1</translation>
    </message>
    <message>
        <source>无法把引擎移动到 %1。</source>
        <translation>Cannot move the engine to %1.</translation>
    </message>
    <message>
        <source>这个目录里没有找到引擎程序（RapidOCR-json）。
请选择解压后**包含 RapidOCR-json 与 models 文件夹**的那一层目录。</source>
        <translation>No engine executable (RapidOCR-json) was found in this folder.
After extracting, pick the folder that **contains both RapidOCR-json and the models folder**.</translation>
    </message>
    <message>
        <source>拷贝引擎失败：%1</source>
        <translation>Failed to copy the engine: %1</translation>
    </message>
    <message>
        <source>源目录不存在:%1</source>
        <translation>The source folder does not exist: %1</translation>
    </message>
    <message>
        <source>无法创建目录:%1</source>
        <translation>Cannot create the folder: %1</translation>
    </message>
    <message>
        <source>拷贝失败:%1</source>
        <translation>Copying failed: %1</translation>
    </message>
</context>
<context>
    <name>tessary::OcrService</name>
    <message>
        <source>未配置 AI API Key — 请打开设置 · AI 填入</source>
        <translation>No AI API key set — open Settings · AI and enter one</translation>
    </message>
    <message>
        <source>已有 AI 识别任务进行中</source>
        <translation>An AI recognition is already running</translation>
    </message>
    <message>
        <source>本地 OCR 引擎未安装 — 请在设置改用 AI 或安装本地引擎</source>
        <translation>The local OCR engine is not installed — switch to AI in Settings or install the local engine</translation>
    </message>
    <message>
        <source>AI 识别已取消</source>
        <translation>AI recognition cancelled</translation>
    </message>
    <message>
        <source>AI 输出达到上限，结果不完整 —— 请缩小区域后重试</source>
        <translation>The AI output reached its limit and the result is incomplete — select a smaller region and try again</translation>
    </message>
    <message>
        <source>AI 未返回任何内容 — 可能原因:API Key 余额耗尽 / 模型不支持 Vision / 网络中断。请检查设置 · AI 选用支持 Vision 的模型(如 claude-sonnet-4)。</source>
        <translation>The AI returned nothing — possible causes: the API key&apos;s balance is used up, the model cannot read images, or the network broke. Choose a vision-capable model under Settings · AI (such as claude-sonnet-4).</translation>
    </message>
    <message>
        <source>空图像</source>
        <translation>Empty image</translation>
    </message>
</context>
<context>
    <name>tessary::OwnFiles</name>
    <message>
        <source>不存在</source>
        <translation>does not exist</translation>
    </message>
    <message>
        <source>是一个符号链接</source>
        <translation>is a symbolic link</translation>
    </message>
    <message>
        <source>是指向 %1 的符号链接</source>
        <translation>is a symbolic link to %1</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>is not a regular file</translation>
    </message>
    <message>
        <source>不是文件夹</source>
        <translation>is not a folder</translation>
    </message>
    <message>
        <source>属于另一个用户（uid %1）</source>
        <translation>belongs to another user (uid %1)</translation>
    </message>
    <message>
        <source>其他用户也能打开（权限 %1）</source>
        <translation>is open to other users (permissions %1)</translation>
    </message>
    <message>
        <source>%1 %2，Tessary 没有读写它，已改名为 %3。</source>
        <translation>%1 %2, so Tessary neither read nor wrote it and renamed it to %3.</translation>
    </message>
    <message>
        <source>%1 %2，Tessary 没有读写它。</source>
        <translation>%1 %2, so Tessary neither read nor wrote it.</translation>
    </message>
</context>
<context>
    <name>tessary::PinManager</name>
    <message>
        <source>Tessary · 钉图</source>
        <translation>Tessary · Pin</translation>
    </message>
    <message>
        <source>还没有任何截图记录，先截一张再钉图吧</source>
        <translation>No captures yet — take one first, then pin it</translation>
    </message>
    <message>
        <source>截图</source>
        <translation>Screenshot</translation>
    </message>
    <message>
        <source>区域截图</source>
        <translation>Capture Region</translation>
    </message>
    <message>
        <source>未命名钉图 %1 × %2</source>
        <translation>Untitled pin %1 × %2</translation>
    </message>
    <message>
        <source>屏幕 %1(%2 × %3)</source>
        <translation>Screen %1 (%2 × %3)</translation>
    </message>
    <message>
        <source>未知屏幕</source>
        <translation>Unknown screen</translation>
    </message>
    <message>
        <source>上次会话还原</source>
        <translation>Restored from last session</translation>
    </message>
    <message>
        <source>剪贴板钉图 %1</source>
        <translation>Clipboard pin %1</translation>
    </message>
    <message>
        <source>历史 #%1</source>
        <translation>History #%1</translation>
    </message>
    <message>
        <source>区域截图（原位）</source>
        <translation>Region capture (in place)</translation>
    </message>
    <message>
        <source>剪贴板钉图 %1（原位）</source>
        <translation>Clipboard pin %1 (in place)</translation>
    </message>
    <message>
        <source>本会话最近截图 %1</source>
        <translation>Latest capture of this session %1</translation>
    </message>
    <message>
        <source>编辑器</source>
        <translation>Editor</translation>
    </message>
    <message>
        <source>剪贴板里没有图片</source>
        <translation>No image on the clipboard</translation>
    </message>
    <message>
        <source>剪贴板里的图片没有钉出：%1</source>
        <translation>The picture on the clipboard was not pinned: %1</translation>
    </message>
</context>
<context>
    <name>tessary::PinTab</name>
    <message>
        <source>每一项都存在 config.ini 的 [pin] 段，对之后新钉出来的图生效；桌面上已有的钉图不变 —— 「交互」一组除外，已有的钉图也立刻跟着变。</source>
        <translation>Each setting is stored in the [pin] section of config.ini and applies to the next pin; pins already on the desktop stay as they are — except for the Interaction group, which existing pins follow at once.</translation>
    </message>
    <message>
        <source>默认外观</source>
        <translation>Default appearance</translation>
    </message>
    <message>
        <source>新钉出来的浮窗长什么样。已存在的钉图保持原样。</source>
        <translation>What a new pin looks like. Existing pins stay as they are.</translation>
    </message>
    <message>
        <source>默认透明度</source>
        <translation>Default opacity</translation>
    </message>
    <message>
        <source>钉图窗口整体透明度。100% 为完全不透明；低于 30% 时点击穿透会很难瞄准。</source>
        <translation>Opacity of the whole pin window. 100% is fully opaque; below 30% a click-through pin is hard to aim at.</translation>
    </message>
    <message>
        <source>100%（原始像素）</source>
        <translation>100% (original pixels)</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Fit screen</translation>
    </message>
    <message>
        <source>默认缩放</source>
        <translation>Default zoom</translation>
    </message>
    <message>
        <source>按原图像素的百分比。选「适应屏幕」时超过屏幕 80% 的大图会自动缩到装得下。</source>
        <translation>Percent of the original pixels. With &quot;Fit screen&quot; an image larger than 80% of the screen is scaled down to fit.</translation>
    </message>
    <message>
        <source>圆角</source>
        <translation>Rounded corners</translation>
    </message>
    <message>
        <source>关闭则是直角硬边，贴在深色桌面上更像一张纸。</source>
        <translation>Off gives square hard edges, more like a sheet of paper on a dark desktop.</translation>
    </message>
    <message>
        <source>边框</source>
        <translation>Border</translation>
    </message>
    <message>
        <source>不开边框时浅色截图会和浅色桌面糊在一起，分不清哪儿是图。出厂色取设计令牌里的品牌橙，点开可自选。</source>
        <translation>Without a border a light capture blurs into a light desktop. The factory color is the brand orange; click to choose your own.</translation>
    </message>
    <message>
        <source>钉图边框颜色</source>
        <translation>Pin border color</translation>
    </message>
    <message>
        <source>投影</source>
        <translation>Shadow</translation>
    </message>
    <message>
        <source>出厂为关。早先的版本总是画投影；桌面上钉图一多（十张以上）投影会加重合成负担。</source>
        <translation>Off by default. Earlier versions always drew a shadow; with many pins (ten or more) it adds compositing cost.</translation>
    </message>
    <message>
        <source>默认行为</source>
        <translation>Default behavior</translation>
    </message>
    <message>
        <source>钉图出现在哪、以什么状态出现。</source>
        <translation>Where a pin appears and in what state.</translation>
    </message>
    <message>
        <source>原位置（截图时那块区域）</source>
        <translation>Original place (the captured area)</translation>
    </message>
    <message>
        <source>屏幕中心</source>
        <translation>Screen center</translation>
    </message>
    <message>
        <source>鼠标位置</source>
        <translation>Mouse position</translation>
    </message>
    <message>
        <source>右上角</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>右下角</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>默认位置</source>
        <translation>Default position</translation>
    </message>
    <message>
        <source>出厂选「原位置」：钉图浮在截取它的那块屏幕区域上（在截图所在的屏幕上，方便前后对比）；来自剪贴板或历史的钉图没有这个位置，退回屏幕中心。不想让钉图盖住截取区域就选「屏幕中心」。</source>
        <translation>&quot;Original place&quot; by default: the pin floats over the screen area it was captured from (on that screen, for before/after comparison); pins from the clipboard or history have no such place and use the screen center. Choose &quot;Screen center&quot; if the pin should not cover the captured area.</translation>
    </message>
    <message>
        <source>默认置顶</source>
        <translation>Always on top</translation>
    </message>
    <message>
        <source>关掉后钉图会被别的窗口盖住 —— 一般只有拿它当「桌面便签」时才关。</source>
        <translation>Off lets other windows cover the pin — usually only wanted for a desktop note.</translation>
    </message>
    <message>
        <source>默认点击穿透</source>
        <translation>Click-through by default</translation>
    </message>
    <message>
        <source>开启后点击会落到钉图下面的窗口上；穿透中的钉图用 %1 或控制中心的「钉图」页叫回来。</source>
        <translation>Clicks then fall through to the window below; bring a click-through pin back with %1 or the control center&apos;s Pins page.</translation>
    </message>
    <message>
        <source>开启后点击会落到钉图下面的窗口上；穿透中的钉图用控制中心的「钉图」页叫回来。</source>
        <translation>Clicks then fall through to the window below; bring a click-through pin back with the control center&apos;s Pins page.</translation>
    </message>
    <message>
        <source>关闭这张钉图</source>
        <translation>Close this pin</translation>
    </message>
    <message>
        <source>复制到剪贴板</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>在编辑器中打开</source>
        <translation>Open in the editor</translation>
    </message>
    <message>
        <source>切换点击穿透</source>
        <translation>Toggle click-through</translation>
    </message>
    <message>
        <source>无动作</source>
        <translation>Do nothing</translation>
    </message>
    <message>
        <source>双击钉图时</source>
        <translation>On double-click</translation>
    </message>
    <message>
        <source>出厂是「关闭这张钉图」；复制已经有 Ctrl+C 和右键菜单。选「无动作」可防误关，Esc 仍然能关。</source>
        <translation>&quot;Close this pin&quot; by default; copying is already on Ctrl+C and the context menu. &quot;Do nothing&quot; prevents accidental closing; Esc still closes.</translation>
    </message>
    <message>
        <source>交互</source>
        <translation>Interaction</translation>
    </message>
    <message>
        <source>桌面上直接操作钉图时的手感参数。</source>
        <translation>How pins feel when you handle them on the desktop.</translation>
    </message>
    <message>
        <source>滚轮缩放步长</source>
        <translation>Wheel zoom step</translation>
    </message>
    <message>
        <source>在钉图上滚一格改变多少。5% 更细腻但要滚很多下；20% 两下就到位但容易过头。</source>
        <translation>How much one wheel notch zooms a pin. 5% is finer but takes many notches; 20% gets there fast but overshoots easily.</translation>
    </message>
    <message>
        <source>Ctrl+[ / ] 透明度步长</source>
        <translation>Ctrl+[ / ] opacity step</translation>
    </message>
    <message>
        <source>在钉图上按一下增减多少透明度。</source>
        <translation>How much one key press changes a pin&apos;s opacity.</translation>
    </message>
    <message>
        <source>Tab 在钉图间切换焦点</source>
        <translation>Tab moves focus between pins</translation>
    </message>
    <message>
        <source>开启后按 Tab 依次点亮一张张钉图（提到最前、边框高亮）；关闭则 Tab 交给系统。</source>
        <translation>On: Tab lights up one pin after another (raised, border highlighted); off leaves Tab to the system.</translation>
    </message>
    <message>
        <source>拖动空白处移动窗口</source>
        <translation>Drag blank space to move</translation>
    </message>
    <message>
        <source>钉图上可以选字时：在文字上拖是选字，在空白处拖是移动窗口。关闭后拖动一律选字，移动要按住 Alt。</source>
        <translation>When a pin has selectable text, dragging on text selects and dragging on blank space moves the window. Off: every drag selects; hold Alt to move.</translation>
    </message>
    <message>
        <source>会话</source>
        <translation>Sessions</translation>
    </message>
    <message>
        <source>把桌面上的钉图布局跨重启保留下来。</source>
        <translation>Keep the pins on your desktop across restarts.</translation>
    </message>
    <message>
        <source>退出时保存钉图会话</source>
        <translation>Save pin session on exit</translation>
    </message>
    <message>
        <source>钉图的布局写进历史数据库的钉图会话表；关闭则什么都不写（隐私选项）。已保存的记录用下面的按钮删除。</source>
        <translation>The pins&apos; layout is written to the pin-session table of the history database; off writes nothing (a privacy choice). Delete saved rows with the button below.</translation>
    </message>
    <message>
        <source>启动时恢复钉图</source>
        <translation>Restore pins at startup</translation>
    </message>
    <message>
        <source>钉图一张张回到上次的位置；原来的屏幕不在了就挪进可见区域。与控制中心「钉图」页上的开关是同一个。</source>
        <translation>Pins come back one by one at their last place, moved into view when their screen is gone. The same switch as on the control center&apos;s Pins page.</translation>
    </message>
    <message>
        <source> 张</source>
        <translation> pins</translation>
    </message>
    <message>
        <source>恢复上限</source>
        <translation>Restore limit</translation>
    </message>
    <message>
        <source>超过这个数量只恢复「最近的」几张，避免开机瞬间弹出几十个浮窗。</source>
        <translation>Above this number only the most recent pins come back, so dozens of windows don&apos;t pop up at login.</translation>
    </message>
    <message>
        <source>查看钉图</source>
        <translation>View pins</translation>
    </message>
    <message>
        <source>清空已保存会话</source>
        <translation>Clear saved sessions</translation>
    </message>
    <message>
        <source>Tessary · 清空已保存会话</source>
        <translation>Tessary · Clear saved sessions</translation>
    </message>
    <message>
        <source>将删除磁盘库里保存的钉图会话记录。
桌面上现在开着的钉图不受影响，但下次启动就不会自动回来了。是否继续？</source>
        <translation>This deletes the pin sessions saved in the database.
Pins open on the desktop now are not affected, but they won&apos;t come back at the next start. Continue?</translation>
    </message>
    <message>
        <source>清空记录</source>
        <translation>Clear records</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>识别</source>
        <translation>Recognition</translation>
    </message>
    <message>
        <source>钉图上的两项后台识别。都在本地跑，不联网。</source>
        <translation>Two background recognitions on pins. Both run locally, offline.</translation>
    </message>
    <message>
        <source>自动本地识字（无感选字）</source>
        <translation>Automatic local OCR (select text directly)</translation>
    </message>
    <message>
        <source>鼠标第一次进入钉图时在后台跑一次本地 OCR；在你拖过文字之前什么都不画，拖过的文字高亮、松手即复制。失败时不打扰；关闭则根本不跑 OCR。</source>
        <translation>The first time the pointer enters a pin a local OCR runs in the background; nothing is drawn until you drag across text, which is highlighted and copied on release. Failures stay silent; off runs no OCR at all.</translation>
    </message>
    <message>
        <source>二维码自动识别角标</source>
        <translation>QR code badge</translation>
    </message>
    <message>
        <source>图里检测到二维码时，在钉图角落浮一个小角标，点一下复制内容或打开链接。识别走本地 ZXing，不联网；关掉后连扫都不扫。</source>
        <translation>When a QR code is found in the image, a small badge floats in the pin&apos;s corner; click it to copy the content or open the link. Detection runs locally with ZXing, offline; off means no scanning at all.</translation>
    </message>
    <message>
        <source>识别结果不落盘：每张钉图的 OCR 与二维码结果只存在这张窗口的内存里，关掉即消失 —— 所以没有缓存需要清理，这里也就没有「清除缓存」。</source>
        <translation>Recognition results never touch the disk: each pin&apos;s OCR and QR results live only in that window&apos;s memory and vanish when it closes — so there is no cache to clear here.</translation>
    </message>
    <message>
        <source>钉图边框颜色 %1</source>
        <translation>Pin border color %1</translation>
    </message>
    <message>
        <source>当前没有已保存的会话</source>
        <translation>No saved sessions</translation>
    </message>
    <message>
        <source>（时间未知）</source>
        <translation>(time unknown)</translation>
    </message>
    <message numerus="yes">
        <source>当前已保存会话：%n 张 · 上次写入 %1</source>
        <translation>
            <numerusform>Saved sessions: %n pin · last written %1</numerusform>
            <numerusform>Saved sessions: %n pins · last written %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary::PinToolbar</name>
    <message>
        <source>复制 (Ctrl+C)</source>
        <translation>Copy (Ctrl+C)</translation>
    </message>
    <message>
        <source>保存 (Ctrl+S)</source>
        <translation>Save (Ctrl+S)</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>识别文字</source>
        <translation>Recognize text</translation>
    </message>
    <message>
        <source>关闭 (Esc)</source>
        <translation>Close (Esc)</translation>
    </message>
</context>
<context>
    <name>tessary::PinWindow</name>
    <message>
        <source>Tessary · 点击穿透</source>
        <translation>Tessary · Click-through</translation>
    </message>
    <message>
        <source>已开启 · 托盘「钉图会话 › 全部显示」可退出所有贴图穿透</source>
        <translation>Enabled · the tray&apos;s “Pinned images › Show all” turns click-through off for all pinned images</translation>
    </message>
    <message>
        <source>Tessary · 复制失败</source>
        <translation>Tessary · Copy Failed</translation>
    </message>
    <message>
        <source>钉图源数据为空</source>
        <translation>The pinned image has no source data</translation>
    </message>
    <message>
        <source>Tessary · 已复制</source>
        <translation>Tessary · Copied</translation>
    </message>
    <message>
        <source>钉图已复制到剪贴板</source>
        <translation>Pinned image copied to clipboard</translation>
    </message>
    <message>
        <source>保存截图</source>
        <translation>Save Screenshot</translation>
    </message>
    <message>
        <source>Tessary · 保存失败</source>
        <translation>Tessary · Save Failed</translation>
    </message>
    <message>
        <source>置顶</source>
        <translation>On Top</translation>
    </message>
    <message>
        <source>复制	Ctrl+C</source>
        <translation>Copy	Ctrl+C</translation>
    </message>
    <message>
        <source>另存为…	Ctrl+S</source>
        <translation>Save as…	Ctrl+S</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>变换</source>
        <translation>Transform</translation>
    </message>
    <message>
        <source>顺时针 90°</source>
        <translation>Rotate 90° clockwise</translation>
    </message>
    <message>
        <source>逆时针 90°</source>
        <translation>Rotate 90° counter-clockwise</translation>
    </message>
    <message>
        <source>水平翻转</source>
        <translation>Flip horizontally</translation>
    </message>
    <message>
        <source>垂直翻转</source>
        <translation>Flip vertically</translation>
    </message>
    <message>
        <source>边框</source>
        <translation>Border</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>永远置顶</source>
        <translation>Always on Top</translation>
    </message>
    <message>
        <source>点击穿透</source>
        <translation>Click-through</translation>
    </message>
    <message>
        <source>本地识别文字</source>
        <translation>Recognize text locally</translation>
    </message>
    <message>
        <source>AI 识别文字</source>
        <translation>Recognize text with AI</translation>
    </message>
    <message>
        <source>问 AI</source>
        <translation>Ask AI</translation>
    </message>
    <message>
        <source>解释</source>
        <translation>Explain</translation>
    </message>
    <message>
        <source>翻译</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>总结</source>
        <translation>Summarize</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>OCR</translation>
    </message>
    <message>
        <source>自由提问…</source>
        <translation>Ask anything…</translation>
    </message>
    <message>
        <source>关闭	Esc</source>
        <translation>Close	Esc</translation>
    </message>
    <message>
        <source>识别文字中…</source>
        <translation>Recognizing text…</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>网页搜索</source>
        <translation>Search the web</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Tessary · 需要 AI Key</source>
        <translation>Tessary · API Key Required</translation>
    </message>
    <message>
        <source>翻译需要 AI API Key，请在设置中填入</source>
        <translation>Translation needs an API key — please enter one in Settings</translation>
    </message>
    <message>
        <source>Tessary · 翻译</source>
        <translation>Tessary · Translate</translation>
    </message>
    <message>
        <source>翻译中…</source>
        <translation>Translating…</translation>
    </message>
    <message>
        <source>翻译结果 · 已复制</source>
        <translation>Translation · copied</translation>
    </message>
    <message>
        <source>Tessary · 翻译失败</source>
        <translation>Tessary · Translation Failed</translation>
    </message>
    <message>
        <source>AI 识别</source>
        <translation>AI recognition</translation>
    </message>
    <message>
        <source>AI 识别需要 AI API Key，请在设置中填入</source>
        <translation>AI recognition needs an API key — please enter one in Settings</translation>
    </message>
    <message>
        <source>本地识别</source>
        <translation>Local recognition</translation>
    </message>
    <message>
        <source>Tessary · 本地引擎缺失</source>
        <translation>Tessary · Local Engine Missing</translation>
    </message>
    <message>
        <source>未找到本地 OCR 引擎，请重新安装或改用 AI 识别</source>
        <translation>No local OCR engine found — reinstall it or switch to AI recognition</translation>
    </message>
    <message>
        <source>Tessary · %1</source>
        <translation>Tessary · %1</translation>
    </message>
    <message>
        <source>正在 OCR…</source>
        <translation>Running OCR…</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>No text recognized</translation>
    </message>
    <message>
        <source>Tessary · 识别失败</source>
        <translation>Tessary · Recognition Failed</translation>
    </message>
    <message>
        <source>Tessary · 二维码</source>
        <translation>Tessary · QR code</translation>
    </message>
    <message>
        <source>已在浏览器打开并复制链接</source>
        <translation>Opened in the browser and copied the link</translation>
    </message>
    <message>
        <source>链接已复制，但没有打开：系统里没有找到能打开它的浏览器</source>
        <translation>Link copied, but not opened: no browser was found on this system to open it</translation>
    </message>
    <message>
        <source>链接已复制，但没有打开（%1）</source>
        <translation>Link copied, but not opened (%1)</translation>
    </message>
    <message>
        <source>找不到 xdg-open</source>
        <translation>xdg-open was not found</translation>
    </message>
    <message>
        <source>已复制内容：%1</source>
        <translation>Copied: %1</translation>
    </message>
    <message>
        <source>%1 个码 · %2</source>
        <translation>%1 codes · %2</translation>
    </message>
    <message numerus="yes">
        <source>%1 · %n 字符 · 全部已复制</source>
        <translation>
            <numerusform>%1 · %n character · all copied</numerusform>
            <numerusform>%1 · %n characters · all copied</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary::PinsPanel</name>
    <message>
        <source>钉图列表</source>
        <translation>Pins</translation>
    </message>
    <message>
        <source>托盘右键的二级菜单只有「全部隐藏 / 全部显示 / 清空所有」三个一刀切动作；在这里可以逐张管理钉图，开了点击穿透、鼠标点不着的那张也能在这里召回。</source>
        <translation>The tray menu only offers “Hide all / Show all / Clear all” for every pin at once; here you manage pins one by one, and can call back a pin with click-through on that the mouse cannot reach.</translation>
    </message>
    <message>
        <source>全部显示</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>全部显示钉图</source>
        <translation>Show all pins</translation>
    </message>
    <message>
        <source>全部隐藏</source>
        <translation>Hide all</translation>
    </message>
    <message>
        <source>全部隐藏钉图</source>
        <translation>Hide all pins</translation>
    </message>
    <message>
        <source>清空所有</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>清空所有钉图</source>
        <translation>Close all pins</translation>
    </message>
    <message>
        <source>钉图筛选</source>
        <translation>Pin filter</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>显示中</source>
        <translation>Shown</translation>
    </message>
    <message>
        <source>已隐藏</source>
        <translation>Hidden</translation>
    </message>
    <message>
        <source>点击穿透</source>
        <translation>Click-through</translation>
    </message>
    <message>
        <source>从剪贴板钉图</source>
        <translation>Pin from clipboard</translation>
    </message>
    <message>
        <source>桌面上还没有钉图</source>
        <translation>No pins on the desktop yet</translation>
    </message>
    <message>
        <source>从剪贴板钉图（空态）</source>
        <translation>Pin from clipboard (empty state)</translation>
    </message>
    <message>
        <source>从历史里挑一张</source>
        <translation>Pick one from history</translation>
    </message>
    <message>
        <source>从历史里挑一张钉图</source>
        <translation>Pick an image from history to pin</translation>
    </message>
    <message>
        <source>钉图会话</source>
        <translation>Pin sessions</translation>
    </message>
    <message>
        <source>关掉 Tessary 甚至重启电脑，桌面上这几张图还在原位</source>
        <translation>Quit Tessary or even restart the computer, and these pins are still where they were</translation>
    </message>
    <message>
        <source>每张钉图在库里存一行：钉上那一刻的图像，加上位置、缩放、透明度、置顶和边框。钉上时写入，挪动或缩放后约 0.35 秒更新，关掉哪张就删掉哪张的记录；之后的旋转和编辑、点击穿透、隐藏状态和标题都不记。只在设置里「退出时保存钉图会话」开着时写，启动时恢复其中最新的几张（张数在设置里）。</source>
        <translation>Each pin is one row in the library: the image as it was pinned, plus position, zoom, opacity, on-top and border. It is written when pinned, updated about 0.35 s after a move or zoom, and deleted when that pin is closed; later rotations and edits, click-through, hidden state and title are not kept. Rows are written only while “Save the pin session on exit” is on in the settings, and the newest of them (as many as the settings say) are restored at start.</translation>
    </message>
    <message>
        <source>上次保存</source>
        <translation>Last saved</translation>
    </message>
    <message>
        <source>还原时机</source>
        <translation>When restored</translation>
    </message>
    <message>
        <source>程序启动后 · 托盘就绪时</source>
        <translation>After start-up · once the tray is ready</translation>
    </message>
    <message>
        <source>数据表</source>
        <translation>Data table</translation>
    </message>
    <message>
        <source>启动时自动恢复上次会话</source>
        <translation>Restore the last session at start</translation>
    </message>
    <message>
        <source>关掉后启动是干净桌面，会话记录仍保留，可随时手动恢复</source>
        <translation>When off, the program starts with a clean desktop; the session records stay and can be restored by hand at any time</translation>
    </message>
    <message>
        <source>恢复上次会话</source>
        <translation>Restore last session</translation>
    </message>
    <message>
        <source>立即保存当前布局</source>
        <translation>Save current layout now</translation>
    </message>
    <message>
        <source>清空会话记录</source>
        <translation>Clear session records</translation>
    </message>
    <message>
        <source>（数据库尚未就绪）</source>
        <translation>(database not ready yet)</translation>
    </message>
    <message>
        <source>尚未保存过会话</source>
        <translation>No session saved yet</translation>
    </message>
    <message>
        <source>桌面上没有钉图</source>
        <translation>No pins on the desktop</translation>
    </message>
    <message>
        <source> · %1 张点击穿透</source>
        <translation> · %1 click-through</translation>
    </message>
    <message>
        <source>全部（%1）</source>
        <translation>All (%1)</translation>
    </message>
    <message>
        <source>显示中（%1）</source>
        <translation>Shown (%1)</translation>
    </message>
    <message>
        <source>已隐藏（%1）</source>
        <translation>Hidden (%1)</translation>
    </message>
    <message>
        <source>点击穿透（%1）</source>
        <translation>Click-through (%1)</translation>
    </message>
    <message>
        <source>无预览</source>
        <translation>No preview</translation>
    </message>
    <message>
        <source>二维码</source>
        <translation>QR code</translation>
    </message>
    <message>
        <source>穿透</source>
        <translation>Click-through</translation>
    </message>
    <message>
        <source>置顶</source>
        <translation>On top</translation>
    </message>
    <message>
        <source>来源：%1</source>
        <translation>Source: %1</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>显示钉图 %1</source>
        <translation>Show pin %1</translation>
    </message>
    <message>
        <source>定位到屏幕</source>
        <translation>Locate on screen</translation>
    </message>
    <message>
        <source>定位到屏幕 %1</source>
        <translation>Locate pin %1 on screen</translation>
    </message>
    <message>
        <source>挪到鼠标所在屏幕的中央，并退出点击穿透、提到最前</source>
        <translation>Moves it to the middle of the screen under the mouse, ends click-through and brings it to the front</translation>
    </message>
    <message>
        <source>复制到剪贴板</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>复制钉图 %1</source>
        <translation>Copy pin %1</translation>
    </message>
    <message>
        <source>在编辑器中打开</source>
        <translation>Open in editor</translation>
    </message>
    <message>
        <source>编辑钉图 %1</source>
        <translation>Edit pin %1</translation>
    </message>
    <message>
        <source>关闭这张钉图</source>
        <translation>Close this pin</translation>
    </message>
    <message>
        <source>关闭钉图 %1</source>
        <translation>Close pin %1</translation>
    </message>
    <message>
        <source>点这个按钮</source>
        <translation>click this button</translation>
    </message>
    <message>
        <source>钉图会一直浮在所有窗口之上，边对照边打字很好用。截完图在工具条点「钉图」，或者复制一张图后点下面的「从剪贴板钉图」。</source>
        <translation>A pin floats above every window, handy for typing while you compare. After a capture click “Pin” in the toolbar, or copy an image and click “Pin from clipboard” below.</translation>
    </message>
    <message numerus="yes">
        <source>%1（%n 张 · %2）</source>
        <translation>
            <numerusform>%1 (%n pin · %2)</numerusform>
            <numerusform>%1 (%n pins · %2)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>恢复上次会话（%n 张）</source>
        <translation>
            <numerusform>Restore last session (%n pin)</numerusform>
            <numerusform>Restore last session (%n pins)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>上次会话里有 %n 张 —— 用下面的「恢复上次会话」找回</source>
        <translation>
            <numerusform>The last session had %n pin — bring it back with “Restore last session” below</numerusform>
            <numerusform>The last session had %n pins — bring them back with “Restore last session” below</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 张钉图 · %1 张显示中 · %2 张已隐藏</source>
        <translation>
            <numerusform>%n pin · %1 shown · %2 hidden</numerusform>
            <numerusform>%n pins · %1 shown · %2 hidden</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary::PrivacyTab</name>
    <message>
        <source>你的东西存在哪、留多久、什么时候会离开这台机器 —— 这一页把这三件事说完。</source>
        <translation>Where your things are kept, for how long, and when anything leaves this machine — this page answers all three.</translation>
    </message>
    <message>
        <source>数据位置</source>
        <translation>Data locations</translation>
    </message>
    <message>
        <source>所有东西都在这三个地方，没有第四处。</source>
        <translation>Everything lives in these three places; there is no fourth.</translation>
    </message>
    <message>
        <source>截图目录</source>
        <translation>Capture folder</translation>
    </message>
    <message>
        <source>截图与录屏的原始文件。删这里的文件不会影响历史记录里的缩略图。</source>
        <translation>The original files of captures and recordings. Deleting files here does not affect the thumbnails in the history.</translation>
    </message>
    <message>
        <source>数据库</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>历史索引、OCR 文本、钉图会话、操作流、AI 对话、MCP 审计都在这一个文件里。</source>
        <translation>The history index, OCR text, pin sessions, workflows, AI chats and the MCP audit are all in this one file.</translation>
    </message>
    <message>
        <source>日志目录</source>
        <translation>Log folder</translation>
    </message>
    <message>
        <source>按天滚动。不含截图内容，但会记录窗口标题 —— 把日志发给别人之前请自己过一眼。</source>
        <translation>One file per day. No capture contents, but window titles are logged — look through a log yourself before sending it to anyone.</translation>
    </message>
    <message>
        <source>统计中…</source>
        <translation>Counting…</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>打开 %1</source>
        <translation>Open %1</translation>
    </message>
    <message>
        <source>重新统计</source>
        <translation>Count again</translation>
    </message>
    <message>
        <source>历史容量</source>
        <translation>History capacity</translation>
    </message>
    <message>
        <source> 张</source>
        <comment>history capacity</comment>
        <translation> captures</translation>
    </message>
    <message>
        <source>早期版本里这个上限是写死的数字，既不能改也不提示。调小时不会立刻删，下一次截图入库时才按新上限裁剪一次；会删掉截图时，应用之前先告诉你删几张、问你一次。</source>
        <translation>In early versions this limit was a fixed number with no setting and no notice. Lowering it deletes nothing at once; the new limit is applied the next time a capture is added. When that would delete captures, Apply says how many first and asks.</translation>
    </message>
    <message>
        <source>始终生效</source>
        <translation>Always on</translation>
    </message>
    <message>
        <source>收藏的不计入上限</source>
        <translation>Favourites don&apos;t count toward the limit</translation>
    </message>
    <message>
        <source>打了星的记录永远不会被自动裁掉，也不占用上面这个额度 —— 想长期留着的图记得点一下星，这是唯一保险。</source>
        <translation>Starred records are never trimmed automatically and do not use up the limit above — star the captures you want to keep for good; it is the only safeguard.</translation>
    </message>
    <message>
        <source>裁剪时同时删除磁盘原图</source>
        <translation>Also delete the original files when trimming</translation>
    </message>
    <message>
        <source>默认「关闭」：只从历史库里移除记录、回收 Tessary 自己那份内部副本，你保存目录里的原图文件原封不动。开启后才会连文件一起删 —— 这是不可逆操作，慎开。</source>
        <translation>Off by default: only the history record and Tessary&apos;s own internal copy are removed; the original files in your save folder stay untouched. When on, the files go too — this cannot be undone, so turn it on with care.</translation>
    </message>
    <message>
        <source>打开历史</source>
        <translation>Open history</translation>
    </message>
    <message>
        <source>数据管理</source>
        <translation>Data management</translation>
    </message>
    <message>
        <source>带走或清空。两个操作都不联网。</source>
        <translation>Take it with you or clear it. Neither uses the network.</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>导出所有截图为 ZIP</source>
        <translation>Export all captures as ZIP</translation>
    </message>
    <message>
        <source>把历史里每条记录的原图（原图不在了就用 Tessary 自己那份内部副本）+ 一份 manifest.json（文件名、时间、来源、尺寸、OCR 文本、标签）打成一个包。换电脑或做备份用。包内不压缩（PNG / JPG / GIF 本来就是压缩过的），所以很快。</source>
        <translation>Packs the original image of every history record (Tessary&apos;s internal copy when the original is gone) plus a manifest.json (file name, time, source, size, OCR text, tags) into one archive. For moving to another computer or for backups. Entries are stored uncompressed (PNG / JPG / GIF are compressed already), so it is fast.</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>导出数据库</source>
        <translation>Export database</translation>
    </message>
    <message>
        <source>只导 .db 文件本体，适合排查问题时交给别人看（「会包含 OCR 文本和窗口标题」，先自行确认）。</source>
        <translation>Only the .db file itself, for handing to someone when tracking down a problem (it contains OCR text and window titles — check it yourself first).</translation>
    </message>
    <message>
        <source>清空所有本地数据</source>
        <translation>Clear all local data</translation>
    </message>
    <message>
        <source>删除历史记录、缩略图、OCR 缓存、钉图会话、操作流、AI 对话记录、MCP 审计、日志和各 AI 配置档的 API Key，并把设置恢复出厂（界面语言、MCP 权限开关保持不变）。「保存目录里的原图不会被动」，需要的话请单独手动删除。此操作不可撤销，执行前会要求你输入 DELETE 二次确认。</source>
        <translation>Deletes the history records, thumbnails, OCR cache, pin sessions, workflows, AI chats, MCP audit, logs and the API keys of the AI profiles, and returns the settings to factory values (the interface language and the MCP permission switches stay as they are). The original files in the save folder are not touched; delete them yourself if you want. This cannot be undone; you will be asked to type DELETE to confirm.</translation>
    </message>
    <message>
        <source>遥测与联网</source>
        <translation>Telemetry &amp; network</translation>
    </message>
    <message>
        <source>Tessary 不做用户行为统计。下面这几行就是它会用到网络的全部场合，没有别的。</source>
        <translation>Tessary collects no usage statistics. The rows below are every occasion on which it uses the network; there are no others.</translation>
    </message>
    <message>
        <source>不联网上报任何使用数据</source>
        <translation>No usage data is ever reported</translation>
    </message>
    <message>
        <source>没有埋点、没有崩溃自动上报、没有匿名统计、没有「改善用户体验计划」—— 程序里没有任何遥测代码，所以这里也没有对应的开关可关。你的截图、OCR 文本、窗口标题、操作流录制内容「永远不会离开这台机器」，除非你自己主动点了「AI 提问」或「上传图床」这两个入口。</source>
        <translation>No tracking, no automatic crash reports, no anonymous statistics, no &quot;user experience programme&quot; — the program contains no telemetry code at all, so there is no switch for it either. Your captures, OCR text, window titles and workflow recordings never leave this machine unless you yourself use &quot;Ask AI&quot; or &quot;Upload&quot;.</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>「什么时候发」：勾选了「启动时检查更新」时，每次启动一次；或你在「关于」页手动点检查。
「发什么」：向发布服务器 GET 一个 update.json，请求里只有一个 User-Agent，内容是程序名、当前版本号和「UpdateChecker」（不带 cookie、不带 referer）。
「发到哪」：发布服务器上一个公开的只读地址，只读不写。</source>
        <translation>When: once per start while &quot;Check for updates at start-up&quot; is on, or when you check by hand on the About tab.
What: one GET request for update.json whose only identifying header is the User-Agent: the program name, the current version and &quot;UpdateChecker&quot; (no cookies, no referrer).
Where: a public, read-only address on the release server.</translation>
    </message>
    <message>
        <source>配置端点 →</source>
        <translation>Configure endpoint →</translation>
    </message>
    <message>
        <source>AI 请求</source>
        <translation>AI requests</translation>
    </message>
    <message>
        <source>「什么时候发」：只在你主动用 AI 功能时（AI 对话、AI 解释、AI 识字、翻译、智能标注）。
「发什么」：你选中的截图和你输入的提问。
「发到哪」：「你自己配置的」 API 端点 —— 发给谁完全取决于你在 AI 页配的 profile；不配 Key 就一次都不会发。</source>
        <translation>When: only when you use an AI feature yourself (AI chat, AI explain, AI text recognition, translation, smart annotation).
What: the capture you chose and the question you typed.
Where: the API endpoint you configured yourself — who receives it depends entirely on the profile on the AI tab; without a key nothing is ever sent.</translation>
    </message>
    <message>
        <source>配置 S3 →</source>
        <translation>Configure S3 →</translation>
    </message>
    <message>
        <source>图床上传</source>
        <translation>Image upload</translation>
    </message>
    <message>
        <source>「什么时候发」：只在你点「分享 / 上传」那一下。「永远没有自动上传」。
「发什么」：被上传的那一张图。
「发到哪」：「你自己的」 S3 兼容存储（endpoint / bucket 都是你填的）。</source>
        <translation>When: only when you click &quot;Share / Upload&quot;. Never automatically.
What: the one image being uploaded.
Where: your own S3-compatible storage (you entered the endpoint and bucket).</translation>
    </message>
    <message>
        <source>OCR 设置 →</source>
        <translation>OCR settings →</translation>
    </message>
    <message>
        <source>本地 OCR 引擎下载</source>
        <translation>Local OCR engine download</translation>
    </message>
    <message>
        <source>「什么时候发」：只在你点「下载引擎」那一下（装一次就不再下，大小在下载时显示）。
「发什么」：一个普通的文件下载请求，不带任何标识。
「发到哪」：存放引擎文件的发布服务器；那里取不到时用它的备用下载地址。
装好之后识字全程离线，一个字节都不出去。</source>
        <translation>When: only when you click &quot;Download engine&quot; (once; the size is shown while it downloads).
What: a plain file download request without any identifier.
Where: the release server that stores the engine files, or its fall-back download location when that fails.
Once installed, recognition is fully offline; not a single byte leaves the machine.</translation>
    </message>
    <message>
        <source>历史遗留：早期版本的配置文件里可能还留着 privacy/crashReport 与 privacy/usageStats 两个键。它们从未连接过任何上报通道，已经在上一个版本连同代码一起删除，启动时会自动把残留的键从 config.ini 里抹掉 —— 把这类键留在配置文件里本身就会造成误解。</source>
        <translation>Legacy: configuration files of early versions may still contain the keys privacy/crashReport and privacy/usageStats. They were never connected to any reporting channel and were removed together with their code in the previous version; start-up removes leftover keys from config.ini, because such keys alone would be misleading.</translation>
    </message>
    <message>
        <source>MCP 审计</source>
        <translation>MCP audit</translation>
    </message>
    <message>
        <source>外部 AI 客户端（Claude Code / Claude Desktop / Codex）经 MCP 调用本机能力的完整流水。截屏、点击、输入、删记录 —— 每一次都记，且不可由 AI 自己清除。</source>
        <translation>The complete record of external AI clients (Claude Code / Claude Desktop / Codex) using this computer through MCP. Screenshots, clicks, typing, deleted records — every call is logged, and the AI cannot clear it itself.</translation>
    </message>
    <message>
        <source> 天</source>
        <translation> days</translation>
    </message>
    <message>
        <source>审计日志保留</source>
        <translation>Keep the audit log for</translation>
    </message>
    <message>
        <source>超期自动清理（启动时清一次，改完这个数按「确定 / 应用」也立刻清一次）。排查「AI 到底点了什么」时往回翻这份记录，比看应用日志直接。</source>
        <translation>Older entries are removed automatically (once at start-up, and at once when you change this number and press OK / Apply). When you want to know what the AI really clicked, this record is more direct than the application log.</translation>
    </message>
    <message>
        <source>记录截屏返回的图像</source>
        <translation>Keep images returned by screenshots</translation>
    </message>
    <message>
        <source>默认「关闭」：只记「谁在什么时候截了哪块区域」，不留图，否则审计库会比截图目录还大。开启后仅存一张「缩略图」（不是原图），用于事后核对 AI 当时看到了什么。</source>
        <translation>Off by default: only who captured which area when is recorded, no image — otherwise the audit would grow larger than the capture folder. When on, only a thumbnail (not the original) is kept, to check later what the AI saw.</translation>
    </message>
    <message>
        <source>1 分钟</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>5 分钟</source>
        <translation>5 minutes</translation>
    </message>
    <message>
        <source>15 分钟</source>
        <translation>15 minutes</translation>
    </message>
    <message>
        <source>30 分钟</source>
        <translation>30 minutes</translation>
    </message>
    <message>
        <source>鼠键控制授权时长</source>
        <translation>Mouse &amp; keyboard authorization duration</translation>
    </message>
    <message>
        <source>每次授权 AI 操作鼠键的有效期，到点自动收回。想提前收回，到控制中心的「开始」页或「MCP 接入」页点收回。⚠️ 与它同族的「始终允许（不限时）」在 控制中心 · MCP 接入 页 —— 那个开着时本项不起作用。</source>
        <translation>How long each authorization for the AI to use mouse and keyboard lasts; it is revoked automatically when it runs out. To revoke it earlier, use the Start page or the MCP page of the hub. ⚠️ Its sibling &quot;Always allow (no time limit)&quot; is on the hub&apos;s MCP page — while that is on, this setting has no effect.</translation>
    </message>
    <message>
        <source>立即清理超期</source>
        <translation>Clean up expired now</translation>
    </message>
    <message>
        <source>%1 秒（自定义）</source>
        <translation>%1 s (custom)</translation>
    </message>
    <message numerus="yes">
        <source>%n 个文件</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message>
        <source>尚未创建</source>
        <translation>Not created yet</translation>
    </message>
    <message>
        <source>合计占用 %1</source>
        <translation>%1 in total</translation>
    </message>
    <message numerus="yes">
        <source>当前 %n 张</source>
        <translation>
            <numerusform>%n capture now</numerusform>
            <numerusform>%n captures now</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（其中 %n 张已收藏）</source>
        <translation>
            <numerusform> (%n of them starred)</numerusform>
            <numerusform> (%n of them starred)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>· 计入上限的 %n 张</source>
        <translation>
            <numerusform> · %n counts toward the limit</numerusform>
            <numerusform> · %n count toward the limit</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> · 距离上限还有 %n 张</source>
        <translation>
            <numerusform> · %n left before the limit</numerusform>
            <numerusform> · %n left before the limit</numerusform>
        </translation>
    </message>
    <message>
        <source>还没有任何 MCP 调用记录</source>
        <translation>No MCP calls recorded yet</translation>
    </message>
    <message numerus="yes">
        <source>共 %n 条</source>
        <translation>
            <numerusform>%n entry</numerusform>
            <numerusform>%n entries</numerusform>
        </translation>
    </message>
    <message>
        <source> · 最近一条 %1(%2)</source>
        <translation> · latest %1 (%2)</translation>
    </message>
    <message>
        <source> · 未存任何图像</source>
        <translation> · no images kept</translation>
    </message>
    <message numerus="yes">
        <source> · 其中 %n 条存了缩略图</source>
        <translation>
            <numerusform> · %n of them keeps a thumbnail</numerusform>
            <numerusform> · %n of them keep a thumbnail</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 天</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message>
        <source>Tessary · MCP 审计</source>
        <translation>Tessary · MCP audit</translation>
    </message>
    <message>
        <source>没有超过 %1 的记录</source>
        <translation>No entries older than %1</translation>
    </message>
    <message numerus="yes">
        <source>清理了 %n 条超过 %1 的记录</source>
        <translation>
            <numerusform>Removed %n entry older than %1</numerusform>
            <numerusform>Removed %n entries older than %1</numerusform>
        </translation>
    </message>
    <message>
        <source>未收藏的记录最多留多少张。超出时先删 AI 客户端存下的，没有了才删你自己截的，都从最旧的删起。</source>
        <translation>How many records that are not favourites the history keeps. Beyond that, those AI clients saved go first, then your own captures, oldest first.</translation>
    </message>
    <message>
        <source>最多保留</source>
        <translation>Keep at most</translation>
    </message>
    <message>
        <source>裁剪从不删收藏的记录，这条没有开关可关。</source>
        <translation>Trimming never deletes a favourite; there is no switch for this.</translation>
    </message>
</context>
<context>
    <name>tessary::QrCodeBadge</name>
    <message>
        <source>识别到二维码 · 点击打开/复制</source>
        <translation>QR code found · click to open/copy</translation>
    </message>
    <message>
        <source>二维码</source>
        <translation>QR code</translation>
    </message>
    <message>
        <source>%1 个码</source>
        <translation>%1 codes</translation>
    </message>
</context>
<context>
    <name>tessary::RecordPanel</name>
    <message>
        <source>在内置播放器里打开</source>
        <translation>Open in the built-in player</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Tessary · 剪辑</source>
        <translation>Tessary · Trim</translation>
    </message>
    <message>
        <source>正在重编码…（帧精确切割，会跑几秒）</source>
        <translation>Re-encoding… (frame-accurate cut, takes a few seconds)</translation>
    </message>
    <message>
        <source>剪辑失败，原文件没有被动过</source>
        <translation>Trimming failed; the original file was not touched</translation>
    </message>
    <message>
        <source>已剪辑完成</source>
        <translation>Trimmed</translation>
    </message>
    <message>
        <source>剪好了但替换原文件失败，结果留在 %1</source>
        <translation>Trimmed, but replacing the original failed; the result is in %1</translation>
    </message>
    <message>
        <source>Tessary · 录屏</source>
        <translation>Tessary · Recording</translation>
    </message>
    <message>
        <source>这一条已经不在历史里了</source>
        <translation>This entry is no longer in the history</translation>
    </message>
    <message>
        <source>这一条现在剪不了（文件不在，或本平台不支持视频裁剪）</source>
        <translation>This entry cannot be trimmed now (the file is gone, or this platform cannot trim video)</translation>
    </message>
    <message>
        <source>导出录像</source>
        <translation>Export recording</translation>
    </message>
    <message>
        <source>录像文件 (*.mp4 *.gif);;所有文件 (*)</source>
        <translation>Recordings (*.mp4 *.gif);;All files (*)</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>已导出到 %1</source>
        <translation>Exported to %1</translation>
    </message>
    <message>
        <source>从历史里删掉「%1」？
Tessary 自己那份内部副本会一起清掉；你另存到别处的文件不动。</source>
        <translation>Delete “%1” from the history?
Tessary&apos;s own internal copy is removed with it; copies you saved elsewhere are left alone.</translation>
    </message>
    <message>
        <source>Tessary · 删除录像</source>
        <translation>Tessary · Delete recording</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>最近录像</source>
        <translation>Recent recordings</translation>
    </message>
    <message>
        <source>在历史里查看全部</source>
        <translation>See all in History</translation>
    </message>
    <message>
        <source>在历史里查看全部录屏</source>
        <translation>See all recordings in History</translation>
    </message>
    <message>
        <source>还没有录过屏</source>
        <translation>No recordings yet</translation>
    </message>
    <message>
        <source>选好「录制范围」与「输出格式」，按下「开始录制」就开始录。录完的片子会进历史库，也会回到这里 —— 就地可播、可剪、可导出。</source>
        <translation>Pick the recording scope and output format, then press &quot;Start recording&quot; to begin. Finished recordings go into the history and show up here too — play, trim or export them right here.</translation>
    </message>
    <message>
        <source>%1 段</source>
        <translation>%1 segments</translation>
    </message>
    <message>
        <source>掐头去尾 / 留多段 —— 帧精确重编码，原文件会被替换</source>
        <translation>Cut the ends / keep several parts — frame-accurate re-encode; the original file is replaced</translation>
    </message>
    <message>
        <source>这一条不能剪：GIF 的剪辑要用录制时留下的帧序列，合成之后就没有了；录完那次弹的裁剪框才是 GIF 的剪辑时机</source>
        <translation>This one cannot be trimmed: trimming a GIF needs the frame sequence kept while recording, which is gone once the GIF is assembled; the trim box shown when the recording stops is the time to trim a GIF</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>播放 %1</source>
        <translation>Play %1</translation>
    </message>
    <message>
        <source>剪辑</source>
        <translation>Trim</translation>
    </message>
    <message>
        <source>剪辑 %1</source>
        <translation>Trim %1</translation>
    </message>
    <message>
        <source>导出 %1</source>
        <translation>Export %1</translation>
    </message>
    <message>
        <source>另存一份到别处</source>
        <translation>Save a copy elsewhere</translation>
    </message>
    <message>
        <source>定位 %1</source>
        <translation>Show %1</translation>
    </message>
    <message>
        <source>在文件管理器里定位原文件</source>
        <translation>Show the original file in the file manager</translation>
    </message>
    <message>
        <source>删除 %1</source>
        <translation>Delete %1</translation>
    </message>
    <message>
        <source>从历史里删掉这一条</source>
        <translation>Delete this entry from the history</translation>
    </message>
    <message>
        <source>录制范围</source>
        <translation>Recording scope</translation>
    </message>
    <message>
        <source>区域录制不限时长，录到你手动停为止。「全屏」直接录光标所在那一块屏，不弹取景框；「窗口」先选一个窗口，录它当时所在的矩形。</source>
        <translation>A region recording has no time limit and runs until you stop it. “Full screen” records the screen under the cursor at once, without a frame; “Window” lets you pick a window first and records the rectangle it has at that moment.</translation>
    </message>
    <message>
        <source>选区域</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Output format</translation>
    </message>
    <message>
        <source>GIF 走 gifski 合成，画质好、体积大，聊天窗里粘上去会动；MP4 用 H.264 边录边编，停止即完成，能带声音。</source>
        <translation>GIF is assembled by gifski: good quality, large files, and it moves when pasted into a chat. MP4 is encoded as H.264 while recording, done the moment you stop, and can carry sound.</translation>
    </message>
    <message>
        <source>GIF</source>
        <translation>GIF</translation>
    </message>
    <message>
        <source>MP4(H.264)</source>
        <translation>MP4 (H.264)</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>两路混音会把系统声音和麦克风分别采集后再合成，不依赖「立体声混音」设备。⚠ 只有 MP4 装得下音轨，GIF 一律无声。</source>
        <translation>The two-source mix captures system sound and the microphone separately and then mixes them, with no need for a “Stereo Mix” device. ⚠ Only MP4 can hold an audio track; GIFs are always silent.</translation>
    </message>
    <message>
        <source>录制音频来源</source>
        <translation>Recording audio source</translation>
    </message>
    <message>
        <source>系统声音 + 麦克风（两路混音）</source>
        <translation>System sound + microphone (two-source mix)</translation>
    </message>
    <message>
        <source>仅系统声音</source>
        <translation>System sound only</translation>
    </message>
    <message>
        <source>仅麦克风</source>
        <translation>Microphone only</translation>
    </message>
    <message>
        <source>不录声音</source>
        <translation>No audio</translation>
    </message>
    <message>
        <source>输入设备</source>
        <translation>Input device</translation>
    </message>
    <message>
        <source>当前输入电平 —— 进到这一页就开始试麦，离开立即停止采集</source>
        <translation>Current input level — the microphone test starts when you open this page and stops as soon as you leave it</translation>
    </message>
    <message>
        <source>重新枚举</source>
        <translation>Re-scan</translation>
    </message>
    <message>
        <source>重新枚举音频设备</source>
        <translation>Re-scan audio devices</translation>
    </message>
    <message>
        <source>重新问一次系统：现在有哪些输入/输出设备、默认是哪个</source>
        <translation>Ask the system again which input/output devices there are and which is the default</translation>
    </message>
    <message>
        <source>录音增益</source>
        <translation>Audio gain</translation>
    </message>
    <message>
        <source>默认自动即可 —— 外置麦克风的默认电平常低到听不见。要确定性的结果就选自定义，直接填 dB；抬到削波会在电平表上亮黄格。</source>
        <translation>Auto is fine by default — an external microphone&apos;s default level is often too low to hear. For a predictable result choose Custom and enter the dB; gain up to clipping lights the yellow cells of the meter.</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>自定义录音增益 dB</source>
        <translation>Custom recording gain dB</translation>
    </message>
    <message>
        <source>录制选项</source>
        <translation>Recording options</translation>
    </message>
    <message>
        <source>这些参数会直接画进成片 —— 录之前就该看得见</source>
        <translation>These settings are drawn right into the result — you should see them before you record</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>把录制选项恢复为出厂默认</source>
        <translation>Reset the recording options to the factory defaults</translation>
    </message>
    <message>
        <source>下面两项会把你的操作画进成片</source>
        <translation>The two options below draw what you do into the recording</translation>
    </message>
    <message>
        <source>点击波纹暴露你点在了哪里；按键提示把你按下的键逐个渲染进画面，而且它扫的是全键盘、不区分你当时在哪个窗口打字。录登录、录后台、录带密码的界面之前，先看一眼这里 —— 关掉之后连采集这一步都不会发生。</source>
        <translation>Click ripples show where you clicked; key hints render every key you press into the picture, and they read the whole keyboard no matter which window you are typing in. Before recording a login, an admin console or anything with a password, check here — once off, the keys are not even captured.</translation>
    </message>
    <message>
        <source>点击波纹</source>
        <translation>Click ripples</translation>
    </message>
    <message>
        <source>每次鼠标左键点击，在落点画一圈红色衰减圆环。做教程很好用；但它同时暴露了你点在哪里 —— 录制表单时能顺着圆环看出输入顺序。</source>
        <translation>Each left click draws a fading red ring where it landed. Great for tutorials, but it also shows where you clicked — on a recorded form the rings give away the order of input.</translation>
    </message>
    <message>
        <source>按键可视化</source>
        <translation>Key hints</translation>
    </message>
    <message>
        <source>在录制区域底部居中显示刚按下的键（含 Ctrl / Alt / Shift 组合）。录密码、录验证码、录任何输入框内容时务必关掉 —— 逐键都会显示出来。</source>
        <translation>Shows the keys just pressed (including Ctrl / Alt / Shift combinations) at the bottom centre of the recorded area. Be sure to turn it off when recording passwords, verification codes or any input field — every key would be shown.</translation>
    </message>
    <message>
        <source>控制条防自录</source>
        <translation>Keep the control bar out of recordings</translation>
    </message>
    <message>
        <source>录制控制条优先挪出录制区。系统级排除在这个桌面平台上不起作用：躲不开的时候（全屏录制）控制条会被录进成片。</source>
        <translation>The recording control bar is moved out of the recorded area first. System-level exclusion has no effect on this desktop platform: when it cannot get out of the way (full-screen recording) the bar is recorded.</translation>
    </message>
    <message>
        <source>先挪开</source>
        <translation>Move away</translation>
    </message>
    <message>
        <source>系统级排除</source>
        <translation>System exclusion</translation>
    </message>
    <message>
        <source>不处理</source>
        <translation>Leave it</translation>
    </message>
    <message>
        <source>推荐。区域录制时把控制条挪到录制区外（基本都躲得开）；躲不开时（全屏录制）控制条会被录进成片。</source>
        <translation>Recommended. For a region recording the bar moves outside the recorded area (it nearly always fits); when it cannot (full-screen recording) it is recorded.</translation>
    </message>
    <message>
        <source>一律请求系统级排除。这个桌面平台不支持把窗口排除在抓屏之外，所以这一档在这里和「不处理」效果一样：全屏录制时控制条会被录进成片。</source>
        <translation>Always ask for system-level exclusion. This desktop platform cannot exclude a window from screen capture, so here this acts like “Leave it”: in a full-screen recording the bar is recorded.</translation>
    </message>
    <message>
        <source>从不挂。远程一定看得见；代价是全屏录制时它会被录进成片。</source>
        <translation>Never moved. Always visible remotely; the cost is that a full-screen recording includes it.</translation>
    </message>
    <message>
        <source>帧率</source>
        <translation>Frame rate</translation>
    </message>
    <message>
        <source>此前只能改代码常量。GIF 每帧都是独立位图，10 fps 是画质与体积的平衡点；MP4 有帧间压缩，30 fps 的体积增幅远小于 3 倍。</source>
        <translation>Formerly only a constant in the code. Every GIF frame is a separate bitmap, so 10 fps balances quality and size; MP4 compresses between frames, so 30 fps grows the file far less than threefold.</translation>
    </message>
    <message>
        <source>录制帧率</source>
        <translation>Recording frame rate</translation>
    </message>
    <message>
        <source>跟随格式</source>
        <translation>Follow format</translation>
    </message>
    <message>
        <source>%1 fps</source>
        <translation>%1 fps</translation>
    </message>
    <message>
        <source>GIF 最大宽度</source>
        <translation>GIF maximum width</translation>
    </message>
    <message>
        <source>超过这个物理像素宽度就等比降采样。仅影响 GIF,MP4 不受此项限制。2K 屏上录一段 30 秒全屏 GIF 不降采样能到 40 MB 以上。</source>
        <translation>Wider than this many physical pixels is scaled down proportionally. Affects GIF only; MP4 is not limited by it. A 30-second full-screen GIF on a 2K screen can exceed 40 MB without scaling.</translation>
    </message>
    <message>
        <source>不限制（原画质）</source>
        <translation>No limit (original quality)</translation>
    </message>
    <message>
        <source>%1 px</source>
        <translation>%1 px</translation>
    </message>
    <message>
        <source>停止后打开剪辑</source>
        <translation>Trim after stopping</translation>
    </message>
    <message>
        <source>GIF 录完先落 PNG 帧序列，停止时弹裁剪框，可掐头去尾、可留多段再合成；MP4 走帧精确重编码切割。关掉则停止即出成片，不再打断。</source>
        <translation>A GIF is first kept as a PNG frame sequence; on stop a trim box opens where you can cut the ends or keep several parts before it is assembled; MP4 is cut by a frame-accurate re-encode. Turned off, stopping gives the finished file without interruption.</translation>
    </message>
    <message>
        <source>录完自动做什么</source>
        <translation>After recording</translation>
    </message>
    <message>
        <source>成片一律进历史库（在历史页按「录屏」类型筛得出来）—— 这一项管的是「要不要打扰你」，不是「要不要留存」。</source>
        <translation>Every recording goes into the history (filter by the “Recording” type on the History page) — this option decides whether to bother you, not whether to keep it.</translation>
    </message>
    <message>
        <source>复制文件并弹通知</source>
        <translation>Copy the file and notify</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>直接用播放器打开</source>
        <translation>Open in the player</translation>
    </message>
    <message>
        <source>什么都不做</source>
        <translation>Do nothing</translation>
    </message>
    <message>
        <source>填 dB，如 12 表示抬高 12 dB</source>
        <translation>Enter dB, e.g. 12 raises the level by 12 dB</translation>
    </message>
    <message>
        <source>选「自定义」后可填</source>
        <translation>Available after choosing “Custom”</translation>
    </message>
    <message>
        <source>%1：没有找到设备</source>
        <translation>%1: no device found</translation>
    </message>
    <message>
        <source>（读不到设备名）</source>
        <translation>(device name unavailable)</translation>
    </message>
    <message>
        <source>%1:%2（共 %3 台）</source>
        <translation>%1: %2 (%3 in all)</translation>
    </message>
    <message>
        <source>跟随系统默认设备，在系统声音设置里改 —— %1&#x3000;·&#x3000;%2</source>
        <translation>Follows the system&apos;s default devices; change them in the system sound settings — %1  ·  %2</translation>
    </message>
    <message>
        <source>系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>本平台还不支持 MP4 录制，只能录 GIF</source>
        <translation>MP4 recording is not supported on this platform yet; only GIF</translation>
    </message>
    <message>
        <source>本平台不能裁剪视频文件，这一项只管 GIF：装了 gifski 时停止后弹裁剪框，没有 gifski 就直接出成片。</source>
        <translation>This platform cannot trim video files, so this applies to GIF only: with gifski installed a trim box opens on stop; without gifski the finished file comes out directly.</translation>
    </message>
    <message>
        <source>跟随格式（GIF %1 / MP4 %2）</source>
        <translation>Follow format (GIF %1 / MP4 %2)</translation>
    </message>
    <message>
        <source>录制中可暂停 / 继续</source>
        <translation>Pause / resume while recording</translation>
    </message>
    <message>
        <source>这个桌面平台不注册全局热键；录制中用上面的按钮或录制控制条停止</source>
        <translation>This desktop platform registers no global hotkeys; stop a recording with the button above or the recording control bar</translation>
    </message>
    <message>
        <source>全局热键</source>
        <translation>Global hotkeys</translation>
    </message>
    <message>
        <source>正在录制</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>未在录制</source>
        <translation>Not recording</translation>
    </message>
    <message>
        <source>gifski %1 可用</source>
        <translation>gifski %1 available</translation>
    </message>
    <message>
        <source>gifski 可用（版本读不出来）</source>
        <translation>gifski available (version unreadable)</translation>
    </message>
    <message>
        <source>上次：%1</source>
        <translation>Last: %1</translation>
    </message>
    <message>
        <source>录制选项已恢复出厂默认</source>
        <translation>Recording options reset to the factory defaults</translation>
    </message>
    <message>
        <source>已重新问过系统：输入/输出设备清单已刷新</source>
        <translation>Asked the system again: the input/output device lists are refreshed</translation>
    </message>
    <message>
        <source>&#x3000;·&#x3000;</source>
        <translation>  ·  </translation>
    </message>
    <message>
        <source>未找到 gifski：GIF 用内置编码器录制（画质较低），录完不弹裁剪框</source>
        <translation>No gifski found: GIFs are recorded with the built-in encoder (lower quality) and without the trim step</translation>
    </message>
    <message>
        <source>无声</source>
        <translation>No sound</translation>
    </message>
    <message>
        <source>跟随格式（GIF %1）</source>
        <translation>Follow format (GIF %1)</translation>
    </message>
    <message>
        <source>GIF 走 gifski 合成，画质好、体积大，聊天窗里粘上去会动。MP4 在这个平台上录不了（没有 H.264 编码），所以只出 GIF。</source>
        <translation>GIF is assembled by gifski: good quality, large files, and it moves when pasted into a chat. MP4 cannot be recorded on this platform (no H.264 encoder), so recordings are GIF.</translation>
    </message>
    <message>
        <source>这个版本录不了声音：GIF 没有音轨，这个平台也不能采集系统声音或麦克风，所以没有声源、电平表和录音增益可选。</source>
        <translation>This build records no sound: a GIF has no audio track, and this platform cannot capture system sound or a microphone, so there are no sources, level meter or gain to choose.</translation>
    </message>
    <message>
        <source>GIF 每帧都是独立位图，10 fps 是画质与体积的平衡点；帧率翻倍，体积也差不多翻倍。</source>
        <translation>Every GIF frame is a separate bitmap; 10 fps balances quality and size. Doubling the frame rate roughly doubles the file.</translation>
    </message>
    <message>
        <source>超过这个物理像素宽度就等比降采样。2K 屏上录一段 30 秒全屏 GIF 不降采样能到 40 MB 以上。</source>
        <translation>Recordings wider than this many physical pixels are scaled down proportionally. A 30-second full-screen GIF on a 2K screen can exceed 40 MB without it.</translation>
    </message>
    <message>
        <source>GIF 录完先落 PNG 帧序列，停止时弹裁剪框，可掐头去尾、可留多段再合成。关掉则停止即出成片，不再打断。</source>
        <translation>A GIF is first written as PNG frames; on stop a trim dialog opens where you can cut the ends or keep several parts before assembly. Off: stopping gives the finished file at once, without interruption.</translation>
    </message>
    <message>
        <source>这个桌面平台上录屏收不到你的鼠标点击（没有全局输入钩子），画不出点击波纹，所以这一项关着、开不了。</source>
        <translation>On this desktop platform the recorder does not receive your mouse clicks (there is no global input hook), so it cannot draw click ripples; this stays off and cannot be turned on.</translation>
    </message>
    <message>
        <source>这个桌面平台上录屏收不到你按下的键（没有全局输入钩子），画不出按键提示，所以这一项关着、开不了。</source>
        <translation>On this desktop platform the recorder does not receive the keys you press (there is no global input hook), so it cannot draw key hints; this stays off and cannot be turned on.</translation>
    </message>
</context>
<context>
    <name>tessary::RecordingCard</name>
    <message>
        <source>录屏</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>GIF（体积大，任何地方都能贴）</source>
        <translation>GIF (large, pastes anywhere)</translation>
    </message>
    <message>
        <source>MP4（体积小得多，更流畅）</source>
        <translation>MP4 (far smaller, smoother)</translation>
    </message>
    <message>
        <source>不录声音</source>
        <translation>No audio</translation>
    </message>
    <message>
        <source>系统声音 + 麦克风（推荐，讲解录屏用）</source>
        <translation>System audio + microphone (recommended for narrated recordings)</translation>
    </message>
    <message>
        <source>只录系统声音（电脑正在播的）</source>
        <translation>System audio only (what the computer is playing)</translation>
    </message>
    <message>
        <source>只录麦克风</source>
        <translation>Microphone only</translation>
    </message>
    <message>
        <source>自动（推荐，声音太轻时自动补上来）</source>
        <translation>Automatic (recommended — quiet audio is brought up for you)</translation>
    </message>
    <message>
        <source>不处理（录到什么是什么）</source>
        <translation>Leave as captured</translation>
    </message>
    <message>
        <source>固定 +6 dB</source>
        <translation>Fixed +6 dB</translation>
    </message>
    <message>
        <source>固定 +12 dB</source>
        <translation>Fixed +12 dB</translation>
    </message>
    <message>
        <source>固定 +20 dB</source>
        <translation>Fixed +20 dB</translation>
    </message>
    <message>
        <source> 像素</source>
        <translation> px</translation>
    </message>
    <message>
        <source>不限制（保留原画质）</source>
        <translation>No limit (keep full quality)</translation>
    </message>
    <message>
        <source>GIF 输出的最大宽度（物理像素），超过则等比缩小。</source>
        <translation>Maximum width of GIF output (physical pixels); wider recordings are scaled down proportionally.</translation>
    </message>
    <message>
        <source>默认格式</source>
        <translation>Default format</translation>
    </message>
    <message>
        <source>录制声音</source>
        <translation>Record audio</translation>
    </message>
    <message>
        <source>录音增益</source>
        <translation>Audio gain</translation>
    </message>
    <message>
        <source>GIF 宽度</source>
        <translation>GIF width</translation>
    </message>
    <message>
        <source>这个平台上只录 GIF：GIF 能直接粘进聊天窗口。4K 屏录 GIF 建议把宽度限到 1280 左右，体积约降到 1/9。</source>
        <translation>This platform records GIF only: a GIF pastes straight into a chat window. On a 4K screen, limit the width to about 1280 — the file shrinks to roughly 1/9.</translation>
    </message>
    <message>
        <source>这个平台上不录声音（GIF 本来也没有音轨），声音和增益两项只是占位，不起作用。</source>
        <translation>This platform records no audio (GIF has no audio track anyway); the audio and gain settings are placeholders and have no effect.</translation>
    </message>
    <message>
        <source>先挪出录制区，躲不开才排除（推荐）</source>
        <translation>Move out of the recorded area, exclude only if that fails (recommended)</translation>
    </message>
    <message>
        <source>一律系统级排除（远程桌面里会看不见它）</source>
        <translation>Always exclude at system level (it will be invisible over remote desktop)</translation>
    </message>
    <message>
        <source>不处理（全屏录制时它会入镜）</source>
        <translation>Do nothing (it shows up in full-screen recordings)</translation>
    </message>
    <message>
        <source>控制条防自录</source>
        <translation>Keep the control bar out of recordings</translation>
    </message>
    <message>
        <source>区域录制时控制条会自动挪到区域外，本来就录不进去；全屏录制无处可躲，「推荐」这一档才会挂系统级排除。系统级排除对远程桌面 / 投屏同样隐身 —— 远程操作这台机器时会「点了录制却找不到控制条」，那正是这一项的取舍所在。</source>
        <translation>In region recordings the control bar moves outside the region, so it is never recorded; in full-screen recordings there is nowhere to hide, and only the recommended setting excludes it at system level. A system-level exclusion also hides it from remote desktop and screen sharing — when you operate this machine remotely you may &quot;start recording and find no control bar&quot;; that is the trade-off of this setting.</translation>
    </message>
    <message>
        <source>下面两项会把你的操作画进成片里</source>
        <translation>The next two options draw your actions into the recording</translation>
    </message>
    <message>
        <source>点击波纹暴露你点了屏幕上的哪个位置；按键提示会把你按下的键逐个渲染进画面 —— 录制期间在别的窗口输入的内容同样会被画上去。录教程时它们很有用，录报错窗口 / 后台管理页时建议关掉。关掉之后连采集这一步都不会发生，不是采集了却不画出来。</source>
        <translation>Click ripples reveal where you clicked on screen; key display renders each key you press into the picture — including what you type into other windows during the recording. They are useful for tutorials; turn them off when recording error dialogs or admin pages. When off, nothing is even collected — it is not collected and then hidden.</translation>
    </message>
    <message>
        <source>鼠标点击时画一圈波纹</source>
        <translation>Draw a ripple on mouse clicks</translation>
    </message>
    <message>
        <source>每次左键单击在落点画一圈 1.2 秒的扩散波纹，方便观众跟上你点了哪里</source>
        <translation>Every left click draws a 1.2-second expanding ripple where it landed, so viewers can follow where you clicked</translation>
    </message>
    <message>
        <source>在画面底部显示最近按下的键</source>
        <translation>Show recently pressed keys at the bottom</translation>
    </message>
    <message>
        <source>底部居中显示最近 4 个按键（含 Ctrl / Alt 组合），每个停留 1.8 秒。⚠ 它扫的是全键盘，不区分你当时在哪个窗口打字</source>
        <translation>Shows the last 4 keys (Ctrl / Alt combinations included) centred at the bottom, 1.8 seconds each. ⚠ It watches the whole keyboard, whichever window you are typing in</translation>
    </message>
    <message>
        <source>系统声音：%1</source>
        <translation>System audio: %1</translation>
    </message>
    <message>
        <source>（读不到设备名）</source>
        <translation>(device name unavailable)</translation>
    </message>
    <message>
        <source>麦克风：%1</source>
        <translation>Microphone: %1</translation>
    </message>
    <message>
        <source>（读不到设备名 —— 是否没插麦克风？）</source>
        <translation>(device name unavailable — is a microphone plugged in?)</translation>
    </message>
    <message>
        <source>当前设备（跟随系统默认，在系统声音设置里改）—— %1</source>
        <translation>Current devices (follows the system default; change it in the system sound settings) — %1</translation>
    </message>
</context>
<context>
    <name>tessary::RecordingEncoder</name>
    <message>
        <source>内部错误:未能创建视频输出</source>
        <translation>Internal error: the video output could not be created</translation>
    </message>
</context>
<context>
    <name>tessary::RecordingFlow</name>
    <message>
        <source>Tessary</source>
        <translation>Tessary</translation>
    </message>
    <message>
        <source>已在录屏中，先停止再开始新录制</source>
        <translation>Already recording — stop the current one first</translation>
    </message>
    <message>
        <source>Tessary · 录屏声音不可用</source>
        <translation>Tessary · Recording audio unavailable</translation>
    </message>
    <message>
        <source>Tessary · 已复制到剪贴板</source>
        <translation>Tessary · Copied to Clipboard</translation>
    </message>
    <message>
        <source>Tessary · 录屏完成</source>
        <translation>Tessary · Recording Finished</translation>
    </message>
    <message>
        <source>%1 (%2) · 已存到本地 · 点击打开位置</source>
        <translation>%1 (%2) · saved locally · click to open its location</translation>
    </message>
    <message>
        <source>%1 (%2) · 已复制到剪贴板 · 点击打开位置</source>
        <translation>%1 (%2) · copied to clipboard · click to open its location</translation>
    </message>
    <message>
        <source>Tessary · 录屏失败</source>
        <translation>Tessary · Recording Failed</translation>
    </message>
    <message>
        <source>Tessary · 正在裁剪</source>
        <translation>Tessary · Trimming</translation>
    </message>
    <message>
        <source>Tessary · 录屏</source>
        <translation>Tessary · Recording</translation>
    </message>
    <message>
        <source>找不到可录的屏幕</source>
        <translation>No screen to record was found</translation>
    </message>
    <message>
        <source>没有找到可录的窗口</source>
        <translation>No window to record was found</translation>
    </message>
    <message>
        <source>这个窗口现在读不到有效位置 —— 可能已经关掉了</source>
        <translation>This window has no valid position now — it may have been closed</translation>
    </message>
</context>
<context>
    <name>tessary::RecordingIndicator</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message numerus="yes">
        <source>已录 %n 帧</source>
        <translation>
            <numerusform>%n frame recorded</numerusform>
            <numerusform>%n frames recorded</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary::RecordingService</name>
    <message>
        <source>这次录到的声音很轻（峰值仅 %1 dB） —— 放出来可能几乎听不见。
去系统的声音设置里把麦克风输入音量调大，或确认要录的系统声音确实在本机播放（远程桌面会把声音带走）。</source>
        <translation>The audio came out very quiet (peak only %1 dB) — it may be nearly inaudible on playback.
Raise the microphone input level in the system&apos;s sound settings, or make sure the system audio you want is actually playing on this machine (remote desktop carries the sound away).</translation>
    </message>
    <message>
        <source>这次完全没有采到声音。检查录音设备是否被静音，或在设置里换一个录音来源。</source>
        <translation>No audio was captured at all. Check whether the recording device is muted, or pick a different audio source in Settings.</translation>
    </message>
    <message>
        <source>录制区域太小（%1×%2），MP4 编码要求宽度至少 %3 像素。请框选大一点的区域，或在设置里把录屏格式改成 GIF。</source>
        <translation>The selected area is too small (%1×%2). MP4 encoding needs a width of at least %3 pixels. Select a larger area, or switch the recording format to GIF in Settings.</translation>
    </message>
    <message>
        <source>gifski 没能运行起来：%1
录制帧已保留在：%2</source>
        <translation>gifski could not run: %1
The recorded frames are kept in: %2</translation>
    </message>
    <message>
        <source>gifski 失败（exit %1）： %2
录制帧已保留在：%3</source>
        <translation>gifski failed (exit %1): %2
The recorded frames are kept in: %3</translation>
    </message>
    <message>
        <source>GIF 合成失败：%1
录制帧已保留在：%2</source>
        <translation>The GIF could not be made: %1
The recorded frames are kept in: %2</translation>
    </message>
    <message>
        <source>GIF 写不进 %1（%2）
录制帧已保留在：%3</source>
        <translation>The GIF could not be written to %1 (%2)
The recorded frames are kept in: %3</translation>
    </message>
    <message>
        <source>录制未正确初始化</source>
        <translation>The recording was not set up properly</translation>
    </message>
    <message>
        <source>未录到任何帧</source>
        <translation>No frames were recorded</translation>
    </message>
    <message>
        <source>读不出帧 %1</source>
        <translation>Cannot read frame %1</translation>
    </message>
    <message>
        <source>无法写入 GIF 文件:</source>
        <translation>Cannot write the GIF file: </translation>
    </message>
    <message>
        <source>无可导出的录制帧</source>
        <translation>There are no recorded frames to export</translation>
    </message>
    <message>
        <source>录制帧丢失</source>
        <translation>Recorded frames are missing</translation>
    </message>
    <message>
        <source>裁剪失败,已保留未裁剪的原始录制</source>
        <translation>Trimming failed; the untrimmed recording is kept</translation>
    </message>
</context>
<context>
    <name>tessary::RecordingTrimDialog</name>
    <message>
        <source>剪辑录制片段</source>
        <translation>Trim Recording</translation>
    </message>
    <message>
        <source>点时间轴任意位置 = 跳到那一帧看；拖两端手柄 = 框选一段。
框好之后选下面的动作 —— 只框不点，保存的仍是整段。「只留选中段」留下它；「剪掉选中段」删掉它（可删中间、可多刀，剩余自动拼接）</source>
        <translation>Click anywhere on the timeline to jump to that frame; drag the two handles to frame a range.
Once framed, choose an action below — framing alone changes nothing, Save still gives you the whole clip. &quot;Keep selection only&quot; keeps it; &quot;Cut selection&quot; removes it (any range including the middle, as many cuts as you like — the rest is stitched back together)</translation>
    </message>
    <message>
        <source>预览播放</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>只留选中段</source>
        <translation>Keep selection only</translation>
    </message>
    <message>
        <source>把选区以外的都剪掉，只留你框出的这一段</source>
        <translation>Cut everything outside the selection, keeping only the range you framed</translation>
    </message>
    <message>
        <source>剪掉选中段</source>
        <translation>Cut selection</translation>
    </message>
    <message>
        <source>反过来：删掉你框出的这一段，前后两截自动接上</source>
        <translation>The reverse: delete the range you framed; the parts before and after are joined automatically</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>用整段</source>
        <translation>Use full clip</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>保存并把视频文件放进剪贴板（粘贴出来是一个文件，不是动图）</source>
        <translation>Save and put the video file on the clipboard (it pastes as a file, not an animation)</translation>
    </message>
    <message>
        <source>保存并把 GIF 放进剪贴板，可直接粘到聊天窗口</source>
        <translation>Save and put the GIF on the clipboard, ready to paste into a chat window</translation>
    </message>
    <message>
        <source>至少要保留一段，不能把所有内容都剪掉</source>
        <translation>At least one segment must remain — you cannot cut everything</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message numerus="yes">
        <source>  ·  已剪 %n 段</source>
        <translation>
            <numerusform>  ·  %n segment cut</numerusform>
            <numerusform>  ·  %n segments cut</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>保存后得到：%n 帧 · %1 秒</source>
        <translation>
            <numerusform>You will get: %n frame · %1 s</numerusform>
            <numerusform>You will get: %n frames · %1 s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（原片 %n 帧 · %1 秒）</source>
        <translation>
            <numerusform> (original %n frame · %1 s)</numerusform>
            <numerusform> (original %n frames · %1 s)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>    |    框选中 %n 帧 · %1 秒（需点左侧按钮才生效）</source>
        <translation>
            <numerusform>    |    Framed: %n frame · %1 s (click a button on the left to apply)</numerusform>
            <numerusform>    |    Framed: %n frames · %1 s (click a button on the left to apply)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary::RegularFile</name>
    <message>
        <source>没有给出文件</source>
        <translation>No file given</translation>
    </message>
    <message>
        <source>这是文件夹，不是文件：%1</source>
        <translation>This is a folder, not a file: %1</translation>
    </message>
    <message>
        <source>这是命名管道（FIFO），不是普通文件，不会打开：%1</source>
        <translation>This is a named pipe (FIFO), not a regular file, so it is not opened: %1</translation>
    </message>
    <message>
        <source>这是设备文件，不是普通文件，不会打开：%1</source>
        <translation>This is a device, not a regular file, so it is not opened: %1</translation>
    </message>
    <message>
        <source>这是套接字，不是普通文件，不会打开：%1</source>
        <translation>This is a socket, not a regular file, so it is not opened: %1</translation>
    </message>
    <message>
        <source>这不是普通文件，不会打开：%1</source>
        <translation>This is not a regular file, so it is not opened: %1</translation>
    </message>
    <message>
        <source>这是系统生成的虚拟文件（/proc、/sys 之类），不是普通文件，不会打开：%1</source>
        <translation>This is a virtual file made by the system (/proc, /sys and the like), not a regular file, so it is not opened: %1</translation>
    </message>
    <message>
        <source>文件不存在：%1</source>
        <translation>File not found: %1</translation>
    </message>
    <message>
        <source>读不了文件：%1（%2）</source>
        <translation>Cannot read the file: %1 (%2)</translation>
    </message>
    <message>
        <source>文件太大：%1 超过 %2 的上限</source>
        <translation>File too large: %1 is over the %2 limit</translation>
    </message>
    <message>
        <source>文件名不是有效的 UTF-8 编码，Tessary 打不开这样的文件名：%1</source>
        <translation>The file name is not valid UTF-8, and Tessary cannot open a file by such a name: %1</translation>
    </message>
    <message>
        <source>%1，不会打开：%2</source>
        <translation>%1, so it will not be opened: %2</translation>
    </message>
</context>
<context>
    <name>tessary::S3Uploader</name>
    <message>
        <source>密钥不对（SecretAccessKey 或 AccessKeyId 有误）</source>
        <translation>Wrong credentials (bad SecretAccessKey or AccessKeyId)</translation>
    </message>
    <message>
        <source>AccessKeyId 不存在</source>
        <translation>AccessKeyId does not exist</translation>
    </message>
    <message>
        <source>桶不存在，检查 bucket 名和 region 是否匹配</source>
        <translation>Bucket not found — check that the bucket name and region match</translation>
    </message>
    <message>
        <source>这对密钥没有写入权限（需要 s3:PutObject）</source>
        <translation>These credentials cannot write (s3:PutObject is required)</translation>
    </message>
    <message>
        <source>本机时钟与服务器相差太多，校准系统时间后重试</source>
        <translation>This machine&apos;s clock is too far from the server&apos;s — fix the system time and try again</translation>
    </message>
    <message>
        <source>服务器拒绝：%1</source>
        <translation>Server refused: %1</translation>
    </message>
    <message>
        <source>被拒绝（403）—— 多半是密钥或权限问题</source>
        <translation>Refused (403) — most likely a credential or permission problem</translation>
    </message>
    <message>
        <source>找不到（404）—— 检查 endpoint 和 bucket</source>
        <translation>Not found (404) — check the endpoint and bucket</translation>
    </message>
    <message>
        <source>服务器出错（%1），稍后再试</source>
        <translation>Server error (%1), try again later</translation>
    </message>
    <message>
        <source>连不上服务器：%1</source>
        <translation>Cannot reach the server: %1</translation>
    </message>
    <message>
        <source>上传失败，HTTP %1</source>
        <translation>Upload failed, HTTP %1</translation>
    </message>
    <message>
        <source>上传配置不完整：endpoint / bucket / 密钥都要填</source>
        <translation>Upload settings are incomplete: endpoint, bucket and keys are all required</translation>
    </message>
    <message>
        <source>没有可上传的内容</source>
        <translation>Nothing to upload</translation>
    </message>
    <message>
        <source>上传超时：服务器 %1 秒没有回应</source>
        <translation>Upload timed out: no answer in %1 s</translation>
    </message>
</context>
<context>
    <name>tessary::SandboxPanel</name>
    <message>
        <source>隔离桌面只在 Windows 上可用</source>
        <translation>The isolated desktop is available on Windows only</translation>
    </message>
    <message>
        <source>它依赖 Windows 的桌面对象（CreateDesktop）：一块独立的桌面自带独立的光标与输入队列，AI 在里面操作时完全碰不到你的键鼠。macOS 与 Linux 没有等价的机制。

在这两个平台上，AI 走的是普通模式 —— 它借用你的光标去点，那段时间请不要同时操作电脑，否则会互相打架。</source>
        <translation>It relies on the Windows desktop object (CreateDesktop): a separate desktop with its own cursor and input queue, so the AI never touches your keyboard and mouse while it works there. macOS and Linux have nothing equivalent.

On these platforms the AI works in normal mode — it borrows your cursor to click, so please do not use the computer at the same time, or the two of you end up fighting over it.</translation>
    </message>
    <message>
        <source>这不是缺失的功能，是平台能力的边界。</source>
        <translation>This is not a missing feature but the limit of what the platform offers.</translation>
    </message>
    <message>
        <source>隔离桌面 · 仅 Windows 可用</source>
        <translation>Isolated desktop · Windows only</translation>
    </message>
    <message>
        <source>仅 Windows 可用 · macOS / Linux 走普通模式</source>
        <translation>Windows only · macOS / Linux use normal mode</translation>
    </message>
    <message>
        <source>隔离桌面运行中 %1 · %2 个窗口 · 你的鼠标键盘未被占用 · %3</source>
        <translation>Isolated desktop running %1 · %2 windows · your mouse and keyboard are free · %3</translation>
    </message>
    <message>
        <source>隔离桌面未运行 · 你的鼠标键盘未被占用 · %1</source>
        <translation>Isolated desktop not running · your mouse and keyboard are free · %1</translation>
    </message>
</context>
<context>
    <name>tessary::ScrollCaptureHud</name>
    <message>
        <source>Tessary · 滚动截图</source>
        <translation>Tessary · Scrolling Capture</translation>
    </message>
    <message>
        <source>请滚动目标窗口 · 自动拼接中</source>
        <translation>Scroll the target window · stitching automatically</translation>
    </message>
    <message>
        <source>捕获</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>手动抓一帧 —— 用键盘翻页或拖滚动条时，每滚一屏点一下</source>
        <translation>Capture one frame by hand — when paging with the keyboard or dragging the scrollbar, click once per screen</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>已截 %1 帧 · 累积 %2 × %3 px</source>
        <translation>Frames captured: %1 · %2 × %3 px so far</translation>
    </message>
    <message>
        <source>撤掉最后拼上的一帧</source>
        <translation>Remove the last stitched frame</translation>
    </message>
    <message>
        <source>结束并保存长图</source>
        <translation>Finish and save the long image</translation>
    </message>
    <message>
        <source>放弃这次长截图</source>
        <translation>Discard this long screenshot</translation>
    </message>
</context>
<context>
    <name>tessary::ScrollCaptureMaskOverlay</name>
    <message>
        <source>Tessary · 滚动截图遮罩</source>
        <translation>Tessary · Scrolling Capture Mask</translation>
    </message>
</context>
<context>
    <name>tessary::ScrollCapturePreview</name>
    <message>
        <source>Tessary · 滚动截图预览</source>
        <translation>Tessary · Scrolling Capture Preview</translation>
    </message>
    <message>
        <source>（滚动后此处显示预览）</source>
        <translation>(preview appears here once you scroll)</translation>
    </message>
</context>
<context>
    <name>tessary::ScrollCaptureService</name>
    <message>
        <source>区域宽度不一致（可能 DPI 变化）</source>
        <translation>Region widths differ (display scaling may have changed)</translation>
    </message>
</context>
<context>
    <name>tessary::ScrollCaptureSession</name>
    <message>
        <source>Tessary · 滚动截图</source>
        <translation>Tessary · Scrolling Capture</translation>
    </message>
    <message>
        <source>Tessary</source>
        <translation>Tessary</translation>
    </message>
    <message>
        <source>已在滚动截图中</source>
        <translation>A scrolling capture is already in progress</translation>
    </message>
    <message>
        <source>无法开始 · 区域太小或抓帧失败</source>
        <translation>Cannot start — the region is too small or frame capture failed</translation>
    </message>
    <message>
        <source>没有有效内容 · 请重新滚动</source>
        <translation>No usable content — please scroll again</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>画面没再变化 · 已到底部？点「完成」保存</source>
        <translation>Nothing changed · reached the bottom? Click &quot;Done&quot; to save</translation>
    </message>
    <message>
        <source>跟丢了 · 往回滚一点，让上次拼到的内容重新出现在框里</source>
        <translation>Lost track · scroll back a little so the last stitched part shows in the frame again</translation>
    </message>
    <message>
        <source>已撤销一帧 · 往回滚一点接上，或直接点「完成」</source>
        <translation>Last frame removed · scroll back a little to continue, or click &quot;Done&quot;</translation>
    </message>
    <message>
        <source>长图已到尺寸上限 · 点「完成」保存，再长就打不开了</source>
        <translation>The long image hit its size limit · click &quot;Done&quot; to save — any longer and it could not be opened</translation>
    </message>
    <message>
        <source>内容太相似，看不出滚了多少 · 往回滚一点再点「捕获」</source>
        <translation>The content looks too alike to tell how far it moved · scroll back a little, then click &quot;Capture&quot;</translation>
    </message>
    <message>
        <source>还没有新内容可拼 · 再往下滚一点后点「捕获」</source>
        <translation>Nothing new to stitch yet · scroll down a little more, then click &quot;Capture&quot;</translation>
    </message>
    <message>
        <source>看不出滚了多少（内容重复，或空白比选区还高）</source>
        <translation>could not tell how far the page moved (repeated content, or a blank stretch taller than the region)</translation>
    </message>
    <message>
        <source>长图到了尺寸上限</source>
        <translation>the long image reached its size limit</translation>
    </message>
    <message>
        <source>跟丢了</source>
        <translation>lost track</translation>
    </message>
    <message>
        <source>拼接提前结束：%1。长图只到第 %2 帧（高 %3 px），之后滚过的内容没有拼上</source>
        <translation>Stitching ended early: %1. The image stops at frame %2 (%3 px tall); what was scrolled after it is not in it</translation>
    </message>
</context>
<context>
    <name>tessary::SettingsData</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>读取历史记录时出错（列出 %1 条，库里有 %2 条）</source>
        <translation>Error while reading the history (%1 listed, %2 in the database)</translation>
    </message>
    <message>
        <source>写入 ZIP 时出错</source>
        <translation>Error while writing the ZIP</translation>
    </message>
    <message>
        <source>无法把导出的文件改名为 %1：%2</source>
        <translation>Could not rename the exported file to %1: %2</translation>
    </message>
    <message>
        <source>Tessary · 导出</source>
        <translation>Tessary · Export</translation>
    </message>
    <message>
        <source>历史里还没有任何记录</source>
        <translation>The history has no records yet</translation>
    </message>
    <message>
        <source>导出所有截图为 ZIP</source>
        <translation>Export all captures as ZIP</translation>
    </message>
    <message>
        <source>ZIP 压缩包 (*.zip)</source>
        <translation>ZIP archive (*.zip)</translation>
    </message>
    <message>
        <source>Tessary · 导出失败</source>
        <translation>Tessary · Export failed</translation>
    </message>
    <message numerus="yes">
        <source>已导出 %n 张到
%1</source>
        <translation>
            <numerusform>Exported %n image to
%1</numerusform>
            <numerusform>Exported %n images to
%1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>另有 %n 条记录的图片文件已不在磁盘上，只写进了 manifest.json。</source>
        <translation>
            <numerusform>The image file of %n more record is no longer on disk; it is listed in manifest.json only.</numerusform>
            <numerusform>The image files of %n more records are no longer on disk; they are listed in manifest.json only.</numerusform>
        </translation>
    </message>
    <message>
        <source>Tessary · 导出完成</source>
        <translation>Tessary · Export complete</translation>
    </message>
    <message>
        <source>数据库文件还不存在</source>
        <translation>The database file does not exist yet</translation>
    </message>
    <message>
        <source>目标就是正在使用的数据库本身，换一个位置或文件名</source>
        <translation>The target is the database in use itself; choose another folder or file name</translation>
    </message>
    <message>
        <source>历史数据库没有打开</source>
        <translation>The history database is not open</translation>
    </message>
    <message>
        <source>复制数据库文件失败：%1</source>
        <translation>Copying the database file failed: %1</translation>
    </message>
    <message>
        <source>Tessary</source>
        <translation>Tessary</translation>
    </message>
    <message>
        <source>这个 .db 文件里包含：
  · 每一张截图的 OCR 识别文本
  · AI 对话记录
  · MCP 审计流水（含被操作窗口的标题）
  · 钉图会话里的图像

发给别人之前请自己确认里面没有敏感内容。是否继续导出？</source>
        <translation>This .db file contains:
  · the OCR text of every capture
  · AI chats
  · the MCP audit (including titles of the windows acted on)
  · the images of pin sessions

Make sure there is nothing sensitive in it before sending it to anyone. Export anyway?</translation>
    </message>
    <message>
        <source>Tessary · 导出数据库</source>
        <translation>Tessary · Export database</translation>
    </message>
    <message>
        <source>继续导出</source>
        <translation>Export anyway</translation>
    </message>
    <message>
        <source>导出数据库</source>
        <translation>Export database</translation>
    </message>
    <message>
        <source>SQLite 数据库 (*.db)</source>
        <translation>SQLite database (*.db)</translation>
    </message>
    <message>
        <source>已导出到
%1</source>
        <translation>Exported to
%1</translation>
    </message>
    <message>
        <source>历史容量要从 %1 张降到 %2 张。</source>
        <translation>The history capacity would go down from %1 to %2 captures. </translation>
    </message>
    <message>
        <source>要降低容量吗？不降就保留 %1 张的上限，什么都不删。</source>
        <translation>Lower the capacity? If not, the limit stays at %1 and nothing is deleted.</translation>
    </message>
    <message>
        <source>Tessary · 历史容量</source>
        <translation>Tessary · History Capacity</translation>
    </message>
    <message>
        <source>降低容量</source>
        <translation>Lower capacity</translation>
    </message>
    <message>
        <source>历史记录、钉图会话、AI 对话、操作流和 MCP 审计已从数据库删除</source>
        <translation>History records, pin sessions, AI chats, workflows and the MCP audit were deleted from the database</translation>
    </message>
    <message>
        <source>数据库已压缩，删掉的内容不再留在文件里</source>
        <translation>The database was compacted; deleted contents no longer remain in the file</translation>
    </message>
    <message>
        <source>数据库压缩失败（%1），删掉的内容可能仍留在文件的空闲页里</source>
        <translation>Compacting the database failed (%1); deleted contents may remain in the file&apos;s free pages</translation>
    </message>
    <message>
        <source>数据库没有清空（%1），里面的记录都还在</source>
        <translation>The database was not cleared (%1); its records are all still there</translation>
    </message>
    <message>
        <source>历史数据库没有打开，数据库里的记录没有动</source>
        <translation>The history database is not open; its records were not touched</translation>
    </message>
    <message>
        <source>AI 密钥已删除（配置档保留）</source>
        <translation>AI keys deleted (profiles kept)</translation>
    </message>
    <message>
        <source>ai-secrets.ini 删不掉，AI 密钥已清空</source>
        <translation>ai-secrets.ini could not be removed; the AI keys were emptied</translation>
    </message>
    <message>
        <source>内部副本与缩略图已删除</source>
        <translation>Internal copies and thumbnails deleted</translation>
    </message>
    <message>
        <source>thumbnails 文件夹没能删干净</source>
        <translation>The thumbnails folder could not be removed completely</translation>
    </message>
    <message>
        <source>日志已删除，之后的日志写进新文件</source>
        <translation>Logs deleted; new log lines go into a fresh file</translation>
    </message>
    <message>
        <source>logs 文件夹没能删干净</source>
        <translation>The logs folder could not be removed completely</translation>
    </message>
    <message>
        <source>设置已恢复出厂</source>
        <translation>Settings returned to factory values</translation>
    </message>
    <message numerus="yes">
        <source>下一次截图入库时，会按新上限删掉 %n 张截图，连同它们的标签和识别出的文字：先删 AI 客户端存下的，再删你自己截的，都从最旧的删起（收藏的不受影响）。</source>
        <translation>
            <numerusform>The next capture added would delete %n capture to meet the new limit, with its tags and recognized text: those AI clients saved go first, then your own captures, oldest first (favourites are never deleted).</numerusform>
            <numerusform>The next capture added would delete %n captures to meet the new limit, with their tags and recognized text: those AI clients saved go first, then your own captures, oldest first (favourites are never deleted).</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary::SettingsPanel</name>
    <message>
        <source>通用</source>
        <translation>General</translation>
    </message>
    <message>
        <source>通用 —— 外观、启动行为与文件关联</source>
        <translation>General — appearance, startup behavior and file associations</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Shortcuts</translation>
    </message>
    <message>
        <source>快捷键 —— 11 条全局热键 + 操作流绑定</source>
        <translation>Shortcuts — 11 global hotkeys + workflow bindings</translation>
    </message>
    <message>
        <source>截图与输出</source>
        <translation>Capture &amp; Output</translation>
    </message>
    <message>
        <source>截图与输出 —— 从框选到落盘、上传、识字的整条链路</source>
        <translation>Capture &amp; Output — the whole chain from selecting to saving, uploading and text recognition</translation>
    </message>
    <message>
        <source>钉图</source>
        <translation>Pin</translation>
    </message>
    <message>
        <source>钉图 —— 贴在桌面上那些浮窗的默认样子与行为</source>
        <translation>Pin — how the floating images on your desktop look and behave by default</translation>
    </message>
    <message>
        <source>AI</source>
        <translation>AI</translation>
    </message>
    <message>
        <source>AI —— 模型服务（AI 服务配置档）与网络代理</source>
        <translation>AI — model services (AI service profiles) and network proxy</translation>
    </message>
    <message>
        <source>隐私与数据</source>
        <translation>Privacy &amp; Data</translation>
    </message>
    <message>
        <source>隐私与数据 —— 东西存在哪、留多久、什么时候联网</source>
        <translation>Privacy &amp; Data — where things are stored, for how long, and when the network is used</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>关于 —— 版本、构建信息与开源依赖</source>
        <translation>About — version, build information and open-source dependencies</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>丢弃这次还没保存的改动，回到控制中心</source>
        <translation>Discard unsaved changes and return to the control center</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>保存改动并留在设置页</source>
        <translation>Save changes and stay on the settings page</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>保存改动并回到控制中心</source>
        <translation>Save changes and return to the control center</translation>
    </message>
    <message>
        <source>搜索设置项…</source>
        <translation>Search settings…</translation>
    </message>
    <message>
        <source>搜索设置项</source>
        <translation>Search settings</translation>
    </message>
    <message>
        <source>搜设置项的标题与说明文字，选中后直接跳到那一行</source>
        <translation>Searches setting titles and descriptions; choosing one jumps to its row</translation>
    </message>
    <message>
        <source>打开 config.ini</source>
        <translation>Open config.ini</translation>
    </message>
    <message>
        <source>在文件管理器里定位到配置文件 —— 界面上没有的项也都在里面</source>
        <translation>Shows the settings file in the file manager — it also holds the settings not shown here</translation>
    </message>
    <message>
        <source>Tessary · 恢复默认</source>
        <translation>Tessary · Restore defaults</translation>
    </message>
    <message>
        <source>已恢复默认设置</source>
        <translation>Default settings restored</translation>
    </message>
    <message>
        <source>Tessary · 清空所有本地数据</source>
        <translation>Tessary · Clear all local data</translation>
    </message>
    <message>
        <source>已清空：
· %1

保存目录里的原图没有动。</source>
        <translation>Cleared:
· %1

The original files in the save folder were not touched.</translation>
    </message>
    <message>
        <source>把全部设置项恢复成全新安装时的样子，执行前会先列出清单问你一次。上传设置连同它的密钥也会恢复；界面语言、AI 配置档、各档 API Key、网络代理和 MCP 权限开关保持不变。</source>
        <translation>Restores every setting to a fresh installation, after listing what changes and asking once. The upload settings and their secret are reset too; the interface language, the AI profiles, their API keys, the network proxy and the MCP permission switches stay as they are.</translation>
    </message>
    <message>
        <source>复制构建信息</source>
        <translation>Copy build info</translation>
    </message>
    <message>
        <source>把版本、构建日期、Qt 版本、提交与平台一次复制走</source>
        <translation>Copy version, build date, Qt version, commit and platform in one go</translation>
    </message>
    <message>
        <source>发一次 GET 请求读 update.json，请求头 User-Agent 里只有程序名和版本号</source>
        <translation>Sends one GET request for update.json; its User-Agent header holds only the program name and version</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>Tessary</source>
        <translation>Tessary</translation>
    </message>
    <message>
        <source>正在检查更新…</source>
        <translation>Checking for updates…</translation>
    </message>
    <message>
        <source>会恢复成全新安装时的样子：
  · 外观、启动、关闭行为与全部快捷键
  · 截图与输出、水印、录屏、文字识别
  · 上传设置，连同已保存的上传密钥
  · 钉图、历史容量、全局鼠标手势（这个桌面上不起作用）
  · 「始终允许 AI 操作鼠键」关闭，正在进行的授权立即收回

保持不变：界面语言、AI 配置档与各档 API Key、网络代理、MCP 的各项权限开关（截屏、删除、录屏、鼠键控制、自动启动界面、保留 AI 截图）和授权时长、MCP 审计保留天数、操作流与它们的快捷键、历史记录本身。历史容量变小会删掉截图时，会先告诉你删几张、再问一次。

确定恢复默认？</source>
        <translation>This returns to the state of a fresh installation:
  · appearance, start-up, close behaviour and all hotkeys
  · capture and output, watermark, recording, text recognition
  · the upload settings, together with the stored upload secret
  · pins, history capacity, global mouse gestures (they do nothing on this desktop)
  · &quot;Always allow AI mouse &amp; keyboard&quot; off, a running authorization revoked at once

Kept as they are: the interface language, the AI profiles and their API keys, the network proxy, the MCP permission switches (screenshots, deletion, recording, mouse &amp; keyboard, starting the interface, keeping AI captures) and the authorization duration, the MCP audit retention, workflows and their hotkeys, and the history itself. If a lower history capacity would delete captures, you are told how many and asked again.

Restore defaults?</translation>
    </message>
    <message>
        <source>已恢复默认设置，历史容量保持 %1 张</source>
        <translation>Default settings restored; the history capacity stays at %1</translation>
    </message>
    <message>
        <source>将删除：历史记录与缩略图、OCR 缓存、钉图会话、操作流、AI 对话记录、MCP 审计、日志、各 AI 配置档的 API Key，并把设置恢复出厂（界面语言、MCP 权限开关保持不变）。
保存目录里的原图「不会」被动。

此操作不可撤销。确认请输入 DELETE:</source>
        <translation>This deletes: history records and thumbnails, OCR cache, pin sessions, workflows, AI chats, MCP audit, logs and the API keys of the AI profiles, and returns the settings to factory values (the interface language and the MCP permission switches stay as they are).
The original files in the save folder are not touched.

This cannot be undone. Type DELETE to confirm:</translation>
    </message>
    <message>
        <source>当前显示的设置页</source>
        <translation>The settings tab shown now</translation>
    </message>
    <message>
        <source>切换到这一页设置</source>
        <translation>Shows this settings tab</translation>
    </message>
</context>
<context>
    <name>tessary::SingleInstance</name>
    <message>
        <source>同时发来的请求太多</source>
        <translation>too many requests at once</translation>
    </message>
    <message>
        <source>请求超过了 %1 字节的上限</source>
        <translation>the request is over the limit of %1 bytes</translation>
    </message>
    <message>
        <source>请求是空的</source>
        <translation>the request is empty</translation>
    </message>
    <message>
        <source>请求不是有效的 UTF-8 文本</source>
        <translation>the request is not valid UTF-8 text</translation>
    </message>
</context>
<context>
    <name>tessary::SseCutter</name>
    <message>
        <source>AI 流中单个事件超过 %1 MiB,已中止接收</source>
        <translation>A single event of the AI stream passed %1 MiB; receiving stopped</translation>
    </message>
</context>
<context>
    <name>tessary::Startup</name>
    <message>
        <source>文件名里有换行符，Tessary 打不开这样的文件名：%1</source>
        <translation>The file name has a line break, and Tessary cannot open a file by such a name: %1</translation>
    </message>
</context>
<context>
    <name>tessary::StorageService</name>
    <message>
        <source>历史库被另一个程序锁住，等了几秒仍没放开</source>
        <translation>Another program holds a lock on the history database and did not let go within a few seconds</translation>
    </message>
    <message>
        <source>历史库所在的位置只读，写不进去</source>
        <translation>The history database is on a read-only location</translation>
    </message>
    <message>
        <source>读写历史库文件时出错</source>
        <translation>Reading or writing the history database file failed</translation>
    </message>
    <message>
        <source>历史库文件已损坏，下次启动时会移到一边并新建</source>
        <translation>The history database file is damaged; the next start moves it aside and begins a new one</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>打不开历史库文件</source>
        <translation>The history database file cannot be opened</translation>
    </message>
    <message>
        <source>历史库写入失败</source>
        <translation>Writing to the history database failed</translation>
    </message>
    <message>
        <source>历史副本写不进 %1：%2</source>
        <translation>The history copy cannot be written to %1: %2</translation>
    </message>
    <message>
        <source>历史库没有打开</source>
        <translation>The history database is not open</translation>
    </message>
    <message>
        <source>历史库文件是只读的，建不了新的历史表</source>
        <translation>The history database is read-only, so the tables of a new history cannot be made</translation>
    </message>
    <message>
        <source>历史库暂时写不进去（%1），这张截图已排队，能写时就会记进历史</source>
        <translation>The history database cannot be written right now (%1); this capture is queued and goes into the history as soon as it can be written</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <comment>what failed, then why</comment>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>tessary::TessaryMessageBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>tessary::ToastNotification</name>
    <message>
        <source>Tessary · 已复制 %1 字</source>
        <translation>Tessary · Copied %1 characters</translation>
    </message>
</context>
<context>
    <name>tessary::ToolTable</name>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>椭圆</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Arrow</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>画笔</source>
        <translation>Pen</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>马赛克</source>
        <translation>Mosaic</translation>
    </message>
    <message>
        <source>模糊</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>计数</source>
        <translation>Counter</translation>
    </message>
    <message>
        <source>图章</source>
        <translation>Stamp</translation>
    </message>
    <message>
        <source>高亮笔</source>
        <translation>Highlighter</translation>
    </message>
    <message>
        <source>标注框</source>
        <translation>Callout</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>tessary::TranslateService</name>
    <message>
        <source>源文本为空</source>
        <translation>The source text is empty</translation>
    </message>
    <message>
        <source>已有翻译任务进行中</source>
        <translation>A translation is already running</translation>
    </message>
    <message>
        <source>AI 未返回任何译文</source>
        <translation>The AI returned no translation</translation>
    </message>
    <message>
        <source>翻译已取消</source>
        <translation>Translation cancelled</translation>
    </message>
</context>
<context>
    <name>tessary::TrayService</name>
    <message>
        <source>停止回放「%1」</source>
        <translation>Stop replaying “%1”</translation>
    </message>
    <message>
        <source>Tessary · %1 截图</source>
        <translation>Tessary · %1 to capture</translation>
    </message>
    <message>
        <source>Tessary · v%1</source>
        <translation>Tessary · v%1</translation>
    </message>
    <message>
        <source>⏺ 后台模式运行中（AI 隔离桌面）</source>
        <translation>⏺ Background mode active (isolated AI desktop)</translation>
    </message>
    <message>
        <source>AI 已创建一个独立桌面并在其中运行应用。该桌面不显示在屏幕上，里面的程序碰不到你的鼠标/键盘/焦点。</source>
        <translation>The AI has created a separate desktop and is running apps inside it. That desktop is never shown on screen, and the programs in it cannot touch your mouse, keyboard or focus.</translation>
    </message>
    <message>
        <source>停止后台模式</source>
        <translation>Stop background mode</translation>
    </message>
    <message>
        <source>销毁隐藏桌面，并终止其中启动的所有进程（含子进程）</source>
        <translation>Destroy the hidden desktop and terminate every process started in it (including child processes)</translation>
    </message>
    <message>
        <source>区域截图</source>
        <translation>Capture Region</translation>
    </message>
    <message>
        <source>全屏截图</source>
        <translation>Capture Full Screen</translation>
    </message>
    <message>
        <source>延时截图</source>
        <translation>Delayed Capture</translation>
    </message>
    <message>
        <source>录屏…</source>
        <translation>Record screen…</translation>
    </message>
    <message>
        <source>滚动截图…</source>
        <translation>Scrolling capture…</translation>
    </message>
    <message>
        <source>屏幕批注</source>
        <translation>Screen annotation</translation>
    </message>
    <message>
        <source>从剪贴板钉图</source>
        <translation>Pin from clipboard</translation>
    </message>
    <message>
        <source>历史记录</source>
        <translation>History</translation>
    </message>
    <message>
        <source>打开保存目录</source>
        <translation>Open Save Folder</translation>
    </message>
    <message>
        <source>钉图会话</source>
        <translation>Pinned images</translation>
    </message>
    <message>
        <source>AI 工具</source>
        <translation>AI tools</translation>
    </message>
    <message>
        <source>AI 对话…</source>
        <translation>AI chat…</translation>
    </message>
    <message>
        <source>操作流…</source>
        <translation>Workflows…</translation>
    </message>
    <message>
        <source>快速 OCR</source>
        <translation>Quick OCR</translation>
    </message>
    <message>
        <source>问 AI 关于…</source>
        <translation>Ask AI About…</translation>
    </message>
    <message>
        <source>AI 智能标注</source>
        <translation>AI Smart Annotation</translation>
    </message>
    <message>
        <source>AI 自动识别截图中关键 UI 元素并画框标注</source>
        <translation>Let the AI find key UI elements in a capture and box them automatically</translation>
    </message>
    <message>
        <source>全局鼠标手势</source>
        <translation>Global mouse gestures</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>设置…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>快捷键速查</source>
        <translation>Shortcut Cheat Sheet</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>已以管理员身份运行</source>
        <translation>Running as administrator</translation>
    </message>
    <message>
        <source>以管理员身份重启</source>
        <translation>Restart as administrator</translation>
    </message>
    <message>
        <source>提权后，全局快捷键在以管理员运行的窗口（某些 IDE/终端等）上也能生效</source>
        <translation>When elevated, global shortcuts also work over windows that run as administrator (some IDEs and terminals)</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>%1 秒后</source>
        <translation>%1 seconds later</translation>
    </message>
    <message>
        <source>自定义…</source>
        <translation>Custom…</translation>
    </message>
    <message>
        <source>延时秒数 (1-60):</source>
        <translation>Delay seconds (1-60):</translation>
    </message>
    <message>
        <source>全部隐藏</source>
        <translation>Hide all</translation>
    </message>
    <message>
        <source>全部显示</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>清空所有钉图</source>
        <translation>Close all pinned images</translation>
    </message>
    <message>
        <source>启用后，在任何窗口上按 Alt + 鼠标键拖动即可触发截图操作</source>
        <translation>Once enabled, hold Alt and drag with a mouse button over any window to trigger a capture</translation>
    </message>
    <message>
        <source>亮色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>暗色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Follow system</translation>
    </message>
    <message>
        <source>正在检查更新…</source>
        <translation>Checking for updates…</translation>
    </message>
    <message>
        <source>下载更新中 %1%</source>
        <translation>Downloading update %1%</translation>
    </message>
    <message>
        <source>重启更新 ✓</source>
        <translation>Restart to update ✓</translation>
    </message>
    <message>
        <source>正在安装…</source>
        <translation>Installing…</translation>
    </message>
    <message>
        <source> · 后台模式运行中</source>
        <translation> · background mode active</translation>
    </message>
    <message>
        <source>后台模式已启动</source>
        <translation>Background mode started</translation>
    </message>
    <message>
        <source>AI 创建了一个独立桌面并在其中运行应用。它碰不到你的鼠标/键盘/焦点；可在托盘菜单里随时停止。</source>
        <translation>The AI has created a separate desktop and is running apps inside it. It cannot touch your mouse, keyboard or focus, and you can stop it any time from the tray menu.</translation>
    </message>
    <message>
        <source>控制中心…</source>
        <translation>Control Center…</translation>
    </message>
    <message>
        <source>应用总入口：历史 / 钉图 / 操作流 / 设置集中在一处</source>
        <translation>The app&apos;s main window: history, pins, workflows and settings in one place</translation>
    </message>
    <message>
        <source>Tessary · 正在录制</source>
        <translation>Tessary · Recording</translation>
    </message>
    <message>
        <source>点托盘菜单里的这一行</source>
        <translation>click this row of the tray menu</translation>
    </message>
    <message>
        <source>Tessary · 右键点图标截图</source>
        <translation>Tessary · right-click the icon to capture</translation>
    </message>
    <message>
        <source>在控制中心「开始」页的自动化提示条或「MCP 接入」页点「立即收回」</source>
        <translation>click “Revoke now” in the automation banner of the Control center’s “Start” page, or on the “MCP access” page</translation>
    </message>
    <message>
        <source>从托盘菜单「%1」打开操作流页运行它</source>
        <translation>open the Workflows page from “%1” in the tray menu and run it there</translation>
    </message>
</context>
<context>
    <name>tessary::TurnCard</name>
    <message>
        <source>执行过程</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>旧版记录</source>
        <translation>Older reply</translation>
    </message>
    <message>
        <source>调用工具 · 第 %1 轮</source>
        <translation>Using tools · round %1</translation>
    </message>
    <message>
        <source>思考中</source>
        <translation>Thinking</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>输出被截断</source>
        <translation>Output cut off</translation>
    </message>
    <message>
        <source>达到批次上限，已暂停</source>
        <translation>Batch limit reached, paused</translation>
    </message>
    <message>
        <source>原地打转，已暂停</source>
        <translation>Going in circles, paused</translation>
    </message>
    <message>
        <source>请求失败</source>
        <translation>Request failed</translation>
    </message>
    <message>
        <source>%1 轮</source>
        <translation>%1 rounds</translation>
    </message>
    <message>
        <source>进行中 · 正常完成后自动收起</source>
        <translation>In progress · collapses when it finishes</translation>
    </message>
    <message>
        <source> · %1 成功</source>
        <translation> · %1 succeeded</translation>
    </message>
    <message>
        <source> %1 失败</source>
        <translation> %1 failed</translation>
    </message>
    <message>
        <source> %1 未获许可</source>
        <translation> %1 not permitted</translation>
    </message>
    <message>
        <source> · 全部成功</source>
        <translation> · all succeeded</translation>
    </message>
    <message>
        <source>点击收起</source>
        <translation>Click to collapse</translation>
    </message>
    <message>
        <source>点击展开</source>
        <translation>Click to expand</translation>
    </message>
    <message>
        <source>（模型没有返回任何内容）</source>
        <translation>(The model returned nothing)</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>复制含工具过程</source>
        <translation>Copy with steps</translation>
    </message>
    <message>
        <source>重新生成</source>
        <translation>Regenerate</translation>
    </message>
    <message>
        <source>第 %1 轮</source>
        <translation>Round %1</translation>
    </message>
    <message>
        <source> · 本轮 %1 个工具，依次执行</source>
        <translation> · %1 tools, run one after another</translation>
    </message>
    <message>
        <source>执行中…</source>
        <translation>Running…</translation>
    </message>
    <message>
        <source>
… 还有 %1 行，点「复制」拿到完整内容</source>
        <translation>
… %1 more lines. Use Copy to get everything</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>去 MCP 页开启</source>
        <translation>Turn on in MCP</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>不打开这个链接</source>
        <translation>Link not opened</translation>
    </message>
    <message>
        <source>只打开 http、https 链接和已存在的普通文件，这个链接不会打开：
%1</source>
        <translation>Only http and https links and existing ordinary files are opened. This link will not be opened:
%1</translation>
    </message>
    <message>
        <source>打开链接</source>
        <translation>Open link</translation>
    </message>
    <message>
        <source>这个链接来自 AI 的回答，确定要打开吗？
%1</source>
        <translation>This link comes from the AI&apos;s answer. Open it?
%1</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>没有操作电脑的许可 · 未执行</source>
        <translation>No permission to use the computer · not run</translation>
    </message>
    <message>
        <source>读屏未开启 · 未执行</source>
        <translation>Screen reading is turned off · not run</translation>
    </message>
    <message>
        <source>录屏未开启 · 未执行</source>
        <translation>Screen recording is turned off · not run</translation>
    </message>
    <message>
        <source>删除未开启 · 未执行</source>
        <translation>Delete is turned off · not run</translation>
    </message>
    <message>
        <source>未获许可 · 未执行</source>
        <translation>Not permitted · not run</translation>
    </message>
    <message>
        <source>你在第 %1 轮停止了这次回复，已收到的内容和工具结果都保留了。</source>
        <translation>You stopped this reply at round %1. Everything received so far, including tool results, is kept.</translation>
    </message>
    <message>
        <source>达到单次输出上限，回答没写完。</source>
        <translation>Hit the output limit for one reply, so the answer is incomplete.</translation>
    </message>
    <message>
        <source>继续生成</source>
        <translation>Keep writing</translation>
    </message>
    <message>
        <source>这次任务已连续跑了 %1 轮，按批次自动暂停，防止单次无限消耗 token。</source>
        <translation>This task has run %1 rounds in a row and paused at the batch limit so it can&apos;t use tokens without end.</translation>
    </message>
    <message>
        <source>接着跑一批</source>
        <translation>Run another batch</translation>
    </message>
    <message>
        <source>同一个动作连续几轮都得到同样的结果，判断为卡住，已停下。可能某一步没成功——换个说法，或告诉它屏幕上现在是什么样。</source>
        <translation>The same action got the same result several rounds in a row, so it stopped as stuck. A step may not have worked — rephrase, or tell it what the screen shows now.</translation>
    </message>
    <message>
        <source>补充说明后继续</source>
        <translation>Add details and continue</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>去 AI 设置</source>
        <translation>AI settings</translation>
    </message>
    <message>
        <source>复制错误</source>
        <translation>Copy error</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 分钟</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>AI 需要操作鼠标键盘的许可才能做这一步</source>
        <translation>AI needs permission to use your mouse and keyboard for this step</translation>
    </message>
    <message>
        <source>授权后 %1 内，这里的 AI 对话和外部 MCP 客户端都可以移动鼠标、点击和滚动（本机不能替它打字或切换窗口）。随时可以用输入栏的「允许操作电脑」按钮、主窗口的提示条或 MCP 页收回。</source>
        <translation>For %1 after you allow it, this AI chat and external MCP clients can move the mouse, click and scroll (typing and switching windows are not available on this system). Take it back anytime with &quot;Allow computer control&quot; below the input box, the main window&apos;s banner or the MCP page.</translation>
    </message>
    <message>
        <source>授权 %1 并继续</source>
        <translation>Allow for %1 and continue</translation>
    </message>
    <message>
        <source>一直允许</source>
        <translation>Always allow</translation>
    </message>
    <message>
        <source>不允许</source>
        <translation>Don&apos;t allow</translation>
    </message>
    <message>
        <source>一直允许操作电脑</source>
        <translation>Always allow computer control</translation>
    </message>
    <message>
        <source>一直允许后，这里的 AI 对话和所有外部 MCP 客户端都可以随时移动鼠标、点击和滚动，没有时间限制，程序重启后仍然有效，直到你在 MCP 页或用「允许操作电脑」按钮关掉。确定吗？</source>
        <translation>With &quot;Always allow&quot;, this AI chat and every external MCP client can move the mouse, click and scroll at any time, with no time limit, even after the program restarts, until you turn it off on the MCP page or with &quot;Allow computer control&quot;. Are you sure?</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Arguments</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>Preview</translation>
    </message>
    <message numerus="yes">
        <source>%n 步未获许可</source>
        <translation>
            <numerusform>%n step not permitted</numerusform>
            <numerusform>%n steps not permitted</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 步失败</source>
        <translation>
            <numerusform>%n step failed</numerusform>
            <numerusform>%n steps failed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 次工具</source>
        <translation>
            <numerusform>%n tool call</numerusform>
            <numerusform>%n tool calls</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 轮 · %1</source>
        <translation>
            <numerusform>%n round · %1</numerusform>
            <numerusform>%n rounds · %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个工具</source>
        <translation>
            <numerusform>%n tool</numerusform>
            <numerusform>%n tools</numerusform>
        </translation>
    </message>
    <message>
        <source>服务暂时不能应答（%1），按它的要求 %2 秒后重试…</source>
        <translation>The service cannot answer right now (%1); trying again in %2 s, as it asked…</translation>
    </message>
    <message>
        <source>服务暂时不能应答（%1），%2 秒后自动重试…</source>
        <translation>The service cannot answer right now (%1); trying again in %2 s…</translation>
    </message>
    <message>
        <source>连接失败</source>
        <translation>connection failed</translation>
    </message>
    <message>
        <source>显示原始内容</source>
        <translation>Show raw answer</translation>
    </message>
    <message>
        <source>收起原始内容</source>
        <translation>Hide raw answer</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>AI 控制鼠标键盘不再限时，直到你在 MCP 页关掉</source>
        <translation>The AI may control the mouse and keyboard with no time limit, until you turn it off on the MCP page</translation>
    </message>
    <message>
        <source>%1(%2)</source>
        <comment>a tool step, then how long it took</comment>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>tessary::UpdateBadge</name>
    <message>
        <source>点击检查更新</source>
        <translation>Click to check for updates</translation>
    </message>
    <message>
        <source>正在检查更新…</source>
        <translation>Checking for updates…</translation>
    </message>
    <message>
        <source>新版本</source>
        <translation>New version</translation>
    </message>
    <message>
        <source>发现新版本 v%1，点击查看更新内容</source>
        <translation>Version %1 available — click to see what&apos;s new</translation>
    </message>
    <message>
        <source>正在下载新版本 v%1，点击查看进度</source>
        <translation>Downloading v%1 — click to see progress</translation>
    </message>
    <message>
        <source>v%1 · 已下载</source>
        <translation>v%1 · Downloaded</translation>
    </message>
    <message>
        <source>新版本 v%1 已下载，点击查看更新内容</source>
        <translation>v%1 downloaded — click to see what&apos;s new</translation>
    </message>
    <message>
        <source>正在打开…</source>
        <translation>Opening…</translation>
    </message>
    <message>
        <source>正在文件管理器中显示安装包…</source>
        <translation>Showing the installer in the file manager…</translation>
    </message>
</context>
<context>
    <name>tessary::UpdateDialog</name>
    <message>
        <source>发现新版本</source>
        <translation>Update available</translation>
    </message>
    <message>
        <source>Tessary %1 已发布</source>
        <translation>Tessary %1 released</translation>
    </message>
    <message>
        <source>当前版本 v%1</source>
        <translation>Current version v%1</translation>
    </message>
    <message>
        <source>发布于 %1</source>
        <translation>Released %1</translation>
    </message>
    <message>
        <source>更新内容</source>
        <translation>Release notes</translation>
    </message>
    <message>
        <source>下载失败：%1</source>
        <translation>Download failed: %1</translation>
    </message>
    <message>
        <source>已取消下载</source>
        <translation>Download canceled</translation>
    </message>
    <message>
        <source>跳过此版本</source>
        <translation>Skip this version</translation>
    </message>
    <message>
        <source>稍后再说</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>立即下载</source>
        <translation>Download Now</translation>
    </message>
    <message>
        <source>正在下载安装包…</source>
        <translation>Downloading installer…</translation>
    </message>
    <message>
        <source>取消下载</source>
        <translation>Cancel download</translation>
    </message>
    <message>
        <source>下载中 %1%</source>
        <translation>Downloading %1%</translation>
    </message>
    <message>
        <source>下载中…</source>
        <translation>Downloading…</translation>
    </message>
    <message>
        <source>下载完成，点「显示安装包」后请手动安装</source>
        <translation>Download complete — click &quot;Show installer&quot;, then install it by hand</translation>
    </message>
    <message>
        <source>打开所在文件夹</source>
        <translation>Show in folder</translation>
    </message>
    <message>
        <source>显示安装包</source>
        <translation>Show installer</translation>
    </message>
    <message>
        <source>正在打开文件夹…</source>
        <translation>Opening the folder…</translation>
    </message>
    <message>
        <source>（暂无更新说明）</source>
        <translation>(No release notes)</translation>
    </message>
</context>
<context>
    <name>tessary::UpdateService</name>
    <message>
        <source>网络异常，无法连接更新服务器：%1</source>
        <translation>Network error — cannot reach update server: %1</translation>
    </message>
    <message>
        <source>更新清单格式错误：%1</source>
        <translation>Invalid update manifest: %1</translation>
    </message>
    <message>
        <source>更新清单缺少 version 字段</source>
        <translation>Update manifest missing &quot;version&quot; field</translation>
    </message>
    <message>
        <source>无法写入临时文件：%1（%2）</source>
        <translation>Cannot write temporary file: %1 (%2)</translation>
    </message>
    <message>
        <source>内容超过 %1 KB，不是更新清单</source>
        <translation>the body is larger than %1 KB, not an update manifest</translation>
    </message>
    <message>
        <source>服务器长时间没有响应</source>
        <translation>the server stopped responding</translation>
    </message>
    <message>
        <source>下载地址不是有效的 https 地址</source>
        <translation>the download address is not a valid https address</translation>
    </message>
    <message>
        <source>sha256 不是 64 位十六进制</source>
        <translation>sha256 is not 64 hexadecimal digits</translation>
    </message>
    <message>
        <source>安装包比更新清单里写的大，已停止下载</source>
        <translation>The package is larger than the update manifest says; the download was stopped</translation>
    </message>
    <message>
        <source>服务器长时间没有发送数据，下载已中止</source>
        <translation>The server stopped sending data; the download was aborted</translation>
    </message>
    <message>
        <source>安装包大小与更新清单不符（收到 %1 字节，应为 %2 字节），已删除</source>
        <translation>The package size does not match the update manifest (received %1 bytes, expected %2); it was deleted</translation>
    </message>
    <message>
        <source>安装包校验和与更新清单不符，已删除</source>
        <translation>The package checksum does not match the update manifest; it was deleted</translation>
    </message>
    <message>
        <source>Tessary · 新版本已下载</source>
        <translation>Tessary · Update Downloaded</translation>
    </message>
    <message>
        <source>安装包已下载并校验。此平台不能自动安装：托盘菜单点「重启更新」会在文件管理器中显示安装包，请手动安装。</source>
        <translation>The package has been downloaded and checked. It cannot be installed automatically on this platform: choose “Restart to update” in the tray menu to show the package in the file manager, then install it by hand.</translation>
    </message>
    <message>
        <source>Tessary · 已显示安装包</source>
        <translation>Tessary · Package Shown</translation>
    </message>
    <message>
        <source>已在文件管理器中打开安装包所在的文件夹。Tessary 不会自动关闭或重启，请手动安装新版本。</source>
        <translation>The folder holding the package is open in the file manager. Tessary will not close or restart by itself; install the new version by hand.</translation>
    </message>
    <message>
        <source>找不到主机 %1</source>
        <translation>Host %1 not found</translation>
    </message>
    <message>
        <source>%1 拒绝连接</source>
        <translation>%1 refused the connection</translation>
    </message>
    <message>
        <source>与 %1 的安全连接（TLS）失败</source>
        <translation>The secure connection (TLS) to %1 failed</translation>
    </message>
    <message>
        <source>代理服务器连接失败</source>
        <translation>Could not connect through the proxy server</translation>
    </message>
    <message>
        <source>服务器返回 HTTP %1</source>
        <translation>The server answered HTTP %1</translation>
    </message>
    <message>
        <source>安装包已下载，但更新清单没有给出校验和，没能校验它。此平台不能自动安装：托盘菜单点「重启更新」会在文件管理器中显示安装包，请手动安装。</source>
        <translation>The package has been downloaded, but the update manifest gave no checksum, so it could not be checked. It cannot be installed automatically on this platform: choose “Restart to update” in the tray menu to show the package in the file manager, then install it by hand.</translation>
    </message>
</context>
<context>
    <name>tessary::UploadAction</name>
    <message>
        <source>先配一下上传去哪</source>
        <translation>Set up where to upload first</translation>
    </message>
    <message>
        <source>支持 S3 / R2 / 阿里云 OSS / MinIO —— 填好 endpoint、bucket 和密钥就能一键上传并复制链接</source>
        <translation>Works with S3 / R2 / Alibaba Cloud OSS / MinIO — fill in the endpoint, bucket and keys to upload and copy the link in one click</translation>
    </message>
    <message>
        <source>上传失败</source>
        <translation>Upload failed</translation>
    </message>
    <message>
        <source>图片编码失败</source>
        <translation>Failed to encode the image</translation>
    </message>
    <message>
        <source>正在上传…</source>
        <translation>Uploading…</translation>
    </message>
    <message>
        <source>正在上传… %1%</source>
        <translation>Uploading… %1%</translation>
    </message>
    <message>
        <source>已上传 · 链接已复制</source>
        <translation>Uploaded · link copied</translation>
    </message>
</context>
<context>
    <name>tessary::UploadCard</name>
    <message>
        <source>分享 · 上传</source>
        <translation>Share · Upload</translation>
    </message>
    <message>
        <source>启用上传到 S3 兼容存储</source>
        <translation>Enable uploading to S3-compatible storage</translation>
    </message>
    <message>
        <source>AWS S3、MinIO、阿里云 OSS、Cloudflare R2 等 S3 兼容存储都行。图片直接传到你自己的存储，Tessary 不中转、不留副本。</source>
        <translation>AWS S3, MinIO, Alibaba Cloud OSS, Cloudflare R2 and other S3-compatible storage all work. Images go straight to your own storage; Tessary neither relays them nor keeps a copy.</translation>
    </message>
    <message>
        <source>只填域名，不要带 https:// 和桶名</source>
        <translation>Host name only — no https:// and no bucket name</translation>
    </message>
    <message>
        <source>Cloudflare R2 填 auto；填错了区域，服务端常常报成「桶不存在」。</source>
        <translation>Cloudflare R2 takes &quot;auto&quot;; with a wrong region the server often reports the bucket as missing.</translation>
    </message>
    <message>
        <source>经系统密钥库加密后存本机，不写进 config.ini</source>
        <translation>Encrypted with a key from the system keyring and stored locally — never written to config.ini</translation>
    </message>
    <message>
        <source>路径前缀</source>
        <translation>Key prefix</translation>
    </message>
    <message>
        <source>可空。写不写斜杠都行</source>
        <translation>Optional. Leading or trailing slashes do not matter</translation>
    </message>
    <message>
        <source>公开域名</source>
        <translation>Public base URL</translation>
    </message>
    <message>
        <source>留空则用 endpoint 拼链接 —— 那样会暴露桶名</source>
        <translation>Leave empty to build links from the endpoint — which exposes the bucket name</translation>
    </message>
    <message>
        <source>Path-style 寻址（MinIO 等自建服务需要）</source>
        <translation>Path-style addressing (needed by self-hosted services such as MinIO)</translation>
    </message>
    <message>
        <source>使用 HTTPS</source>
        <translation>Use HTTPS</translation>
    </message>
    <message>
        <source>公网上的存储必须开着。只有本机或内网的服务（比如本机上的 MinIO）才可以关；关掉后密钥签名和图片都以明文在网络上传输。</source>
        <translation>Required for storage on the public internet. Turn it off only for a service on this machine or the local network (a local MinIO, for example); with it off the signed requests and the images travel in the clear.</translation>
    </message>
    <message>
        <source>填完 Endpoint 和 Bucket 后这里会显示链接预览</source>
        <translation>A link preview appears here once Endpoint and Bucket are filled in</translation>
    </message>
    <message>
        <source>链接会长这样：%1</source>
        <translation>Links will look like: %1</translation>
    </message>
</context>
<context>
    <name>tessary::VideoPlayerWindow</name>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>播放进度</source>
        <translation>Playback progress</translation>
    </message>
    <message>
        <source>静音</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>取消静音</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>用系统默认播放器打开</source>
        <translation>Open in the system default player</translation>
    </message>
    <message>
        <source>Tessary · 播放</source>
        <translation>Tessary · Play</translation>
    </message>
    <message>
        <source>文件不在了：%1</source>
        <translation>The file is gone: %1</translation>
    </message>
    <message>
        <source>内置播放器解不出这个视频，已交给系统默认播放器</source>
        <translation>The built-in player cannot decode this video; handed it to the system&apos;s default player</translation>
    </message>
    <message>
        <source>这个视频内置播放器解不出画面，系统里也没有能放它的程序</source>
        <translation>The built-in player cannot decode this video, and no program on this system can play it</translation>
    </message>
</context>
<context>
    <name>tessary::WorkflowPanel</name>
    <message>
        <source>Tessary · 操作流</source>
        <translation>Tessary · Workflows</translation>
    </message>
    <message>
        <source>录制记的是**经 MCP 工具调用**发生的桌面动作，也就是 AI 通过 MCP 工具（比如点击、滚动）做的那些。

你自己用鼠标键盘直接操作**不会**被记下来 —— 与点的是哪个程序无关，点 Tessary 自己的界面同样不记。</source>
        <translation>Recording captures desktop actions that happen **through MCP tool calls**, that is, what an AI does through the MCP tools (such as clicks and scrolls).

What you do yourself with mouse and keyboard is **not** recorded — whatever program you click, and clicks on Tessary&apos;s own interface are not recorded either.</translation>
    </message>
    <message>
        <source>操作流</source>
        <translation>Workflows</translation>
    </message>
    <message>
        <source>正在回放「%1」…</source>
        <translation>Replaying &quot;%1&quot;…</translation>
    </message>
    <message>
        <source>第 %1/%2 步 · %3</source>
        <translation>Step %1/%2 · %3</translation>
    </message>
    <message>
        <source>回放完成 · %1</source>
        <translation>Replay finished · %1</translation>
    </message>
    <message>
        <source>回放中断 · %1</source>
        <translation>Replay stopped · %1</translation>
    </message>
    <message>
        <source>Tessary · 回放完成</source>
        <translation>Tessary · Replay Finished</translation>
    </message>
    <message>
        <source>Tessary · 回放中断</source>
        <translation>Tessary · Replay Stopped</translation>
    </message>
    <message>
        <source>操作流 — Tessary</source>
        <translation>Workflows — Tessary</translation>
    </message>
    <message>
        <source>录制新操作流</source>
        <translation>Record new workflow</translation>
    </message>
    <message>
        <source>导入 .json</source>
        <translation>Import .json</translation>
    </message>
    <message>
        <source>导入 .json 操作流</source>
        <translation>Import .json workflow</translation>
    </message>
    <message>
        <source>把别人分享的 .json 操作流装进来</source>
        <translation>Bring in a .json workflow shared by someone else</translation>
    </message>
    <message>
        <source>▶ 运行</source>
        <translation>▶ Run</translation>
    </message>
    <message>
        <source>删除流程</source>
        <translation>Delete workflow</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>导入…</source>
        <translation>Import…</translation>
    </message>
    <message>
        <source>正在回放，回放结束后才能开始录制</source>
        <translation>A replay is running; recording can start when it ends</translation>
    </message>
    <message>
        <source>开始把工具调用记成一条可重放的流程</source>
        <translation>Start recording tool calls as a replayable workflow</translation>
    </message>
    <message>
        <source>不用写脚本、也不用跟 AI 说话 —— 但只有**经 MCP 工具**发生的动作（比如点击、滚动）才会被记下来。</source>
        <translation>No script and no chat with the AI — but only actions that happen **through MCP tools** (such as clicks and scrolls) are recorded. </translation>
    </message>
    <message>
        <source>录完直接落到左边列表里。</source>
        <translation>The take lands straight in the list on the left.</translation>
    </message>
    <message>
        <source>停下并把已录的步骤存成一条操作流</source>
        <translation>Stop and store the recorded steps as a workflow</translation>
    </message>
    <message>
        <source>正在录制 · 刚刚：%1。右上角角标里也能随时停。</source>
        <translation>Recording · just now: %1. You can also stop from the corner badge at any time.</translation>
    </message>
    <message>
        <source>正在录制 —— 还没有任何一步进来。只有经 MCP 工具发生的动作会被记下，你自己动鼠标键盘不算。</source>
        <translation>Recording — no step has come in yet. Only actions that happen through MCP tools are recorded; what you do with your own mouse and keyboard is not.</translation>
    </message>
    <message>
        <source>这条录制是 AI 开的，由它自己结束；要收回 AI 的鼠键控制权，请在控制中心的「开始」页或 MCP 页撤销自动化授权。</source>
        <translation>The AI started this take and ends it itself. To take mouse and keyboard control back from the AI, revoke automation on the hub&apos;s Start page or on the MCP page.</translation>
    </message>
    <message>
        <source>AI 正在录制操作流 —— 录完会自动出现在左边列表里。</source>
        <translation>The AI is recording a workflow — it will appear in the list on the left when done.</translation>
    </message>
    <message>
        <source>已开始录制 —— 右上角有常驻提示，随时可以停</source>
        <translation>Recording started — a badge at the top right lets you stop at any time</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Save failed</translation>
    </message>
    <message>
        <source>这次录制里没有一步进来，所以没有东西可存。</source>
        <translation>Not a single step came in during this take, so there is nothing to save.</translation>
    </message>
    <message>
        <source>没录到任何步骤</source>
        <translation>No steps recorded</translation>
    </message>
    <message>
        <source>■ 停止回放</source>
        <translation>■ Stop replay</translation>
    </message>
    <message>
        <source>无法运行</source>
        <translation>Cannot run</translation>
    </message>
    <message>
        <source>已有流程正在回放，或这条流程没有步骤。</source>
        <translation>Another workflow is already replaying, or this one has no steps.</translation>
    </message>
    <message>
        <source>删除操作流</source>
        <translation>Delete workflow</translation>
    </message>
    <message>
        <source>确定删除「%1」？此操作不可撤销。</source>
        <translation>Delete &quot;%1&quot;? This cannot be undone.</translation>
    </message>
    <message>
        <source>已删除「%1」</source>
        <translation>Deleted &quot;%1&quot;</translation>
    </message>
    <message>
        <source>操作流怎么用</source>
        <translation>How to use workflows</translation>
    </message>
    <message>
        <source>流程名（唯一，AI 按它调用）</source>
        <translation>Unique name — the AI calls it by this</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>这条流程是干嘛的（可空）</source>
        <translation>What this workflow does (optional)</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>热键</source>
        <translation>Hotkey</translation>
    </message>
    <message>
        <source>按下想用的组合键。建议带 Ctrl / Alt —— 单个字母或 F 键容易和别的程序撞车。这个平台上不注册全局热键：绑定会保存下来，但按下去不会触发。</source>
        <translation>Press the combination you want. Include Ctrl or Alt — a bare letter or F-key easily collides with other programs. Global hotkeys are not registered on this platform: the binding is kept, but pressing it does nothing.</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>解除绑定（流程本身不受影响）</source>
        <translation>Unbind (the workflow itself is unaffected)</translation>
    </message>
    <message>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <source>动作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>目标</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Arguments</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>删除这一步</source>
        <translation>Delete step</translation>
    </message>
    <message>
        <source>保存改动</source>
        <translation>Save changes</translation>
    </message>
    <message>
        <source>点这里，按下想用的组合键</source>
        <translation>Click, then press the keys</translation>
    </message>
    <message>
        <source>从未</source>
        <translation>never</translation>
    </message>
    <message>
        <source>已调整顺序 —— 点「保存改动」生效</source>
        <translation>Order changed — click &quot;Save changes&quot; to apply</translation>
    </message>
    <message>
        <source>不能删</source>
        <translation>Cannot delete</translation>
    </message>
    <message>
        <source>这是最后一步。流程至少要有一步 —— 要整个不要，请用「删除流程」。</source>
        <translation>This is the last step, and a workflow needs at least one. To get rid of it entirely, use &quot;Delete workflow&quot;.</translation>
    </message>
    <message>
        <source>已删除第 %1 步 —— 点「保存改动」生效</source>
        <translation>Step %1 deleted — click &quot;Save changes&quot; to apply</translation>
    </message>
    <message>
        <source>名称不能为空</source>
        <translation>Name required</translation>
    </message>
    <message>
        <source>流程名是 AI 调用它的句柄，必须填。</source>
        <translation>The name is how the AI refers to this workflow — it cannot be blank.</translation>
    </message>
    <message>
        <source>多半是名称「%1」已被另一条流程占用。换个名字再试。</source>
        <translation>Most likely the name &quot;%1&quot; is already taken by another workflow. Try a different one.</translation>
    </message>
    <message>
        <source>改动已保存</source>
        <translation>Changes saved</translation>
    </message>
    <message>
        <source>

这个平台上不注册全局热键：绑定会保存下来，但按下去不会触发。流程可以在这里点「▶ 运行」，或者让 AI 用 workflow_run 跑。</source>
        <translation>

Global hotkeys are not registered on this platform: bindings are kept, but pressing them does nothing. Run a workflow here with &quot;▶ Run&quot;, or let the AI run it with workflow_run.</translation>
    </message>
    <message>
        <source>全部热键</source>
        <translation>All hotkeys</translation>
    </message>
    <message>
        <source>还没有操作流，自然也没有热键。

先用「录制新操作流」录一条，再在右侧「热键」那一行按下想用的组合键。</source>
        <translation>No workflows yet, so no hotkeys either.

Record one with &quot;Record new workflow&quot; first, then press the combination you want in the &quot;Hotkey&quot; row on the right.</translation>
    </message>
    <message>
        <source>

另有 %1 条未绑 —— 选中它，在右侧「热键」行按下组合键。</source>
        <translation>

%1 more unbound — select one and press a combination in the &quot;Hotkey&quot; row on the right.</translation>
    </message>
    <message>
        <source>文件超过 4 MiB，不像是一条操作流。</source>
        <translation>The file is larger than 4 MiB; that is not a workflow.</translation>
    </message>
    <message>
        <source>这不是合法的 JSON:%1</source>
        <translation>This is not valid JSON: %1</translation>
    </message>
    <message>
        <source>最外层不是一个对象</source>
        <translation>the top level is not an object</translation>
    </message>
    <message>
        <source>这个文件不是 Tessary 操作流。</source>
        <translation>This file is not a Tessary workflow.</translation>
    </message>
    <message>
        <source>文件里没有可用的步骤。</source>
        <translation>The file contains no usable steps.</translation>
    </message>
    <message>
        <source>流程名含有换行等控制字符，或长于 %1 个字符。</source>
        <translation>The workflow name holds a line break or another control character, or is longer than %1 characters.</translation>
    </message>
    <message>
        <source>第 %1 步没有工具名。</source>
        <translation>Step %1 has no tool name.</translation>
    </message>
    <message>
        <source>第 %1 步的工具「%2」这里没有。</source>
        <translation>Step %1 uses the tool &quot;%2&quot;, which this program does not have.</translation>
    </message>
    <message>
        <source>启动程序</source>
        <translation>Start programs</translation>
    </message>
    <message>
        <source>改写剪贴板</source>
        <translation>Write the clipboard</translation>
    </message>
    <message>
        <source>删除截图</source>
        <translation>Delete captures</translation>
    </message>
    <message>
        <source>操作鼠标</source>
        <translation>Use the mouse</translation>
    </message>
    <message>
        <source>导出操作流</source>
        <translation>Export workflow</translation>
    </message>
    <message>
        <source>操作流 (*.json)</source>
        <translation>Workflow (*.json)</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>写不了文件：%1</source>
        <translation>Cannot write the file: %1</translation>
    </message>
    <message>
        <source>已导出「%1」</source>
        <translation>Exported &quot;%1&quot;</translation>
    </message>
    <message>
        <source>导入操作流</source>
        <translation>Import workflow</translation>
    </message>
    <message>
        <source>导入失败</source>
        <translation>Import failed</translation>
    </message>
    <message>
        <source>读不了文件：%1</source>
        <translation>Cannot read the file: %1</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>写入数据库失败。</source>
        <translation>Failed to write to the database.</translation>
    </message>
    <message>
        <source>还没有操作流。

点上面的「录制新操作流」开录，
或者用「导入…」把别人
分享的流程装进来。</source>
        <translation>No workflows yet.

Click &quot;Record new workflow&quot; above to start,
or use &quot;Import…&quot; to bring in
a workflow someone shared.</translation>
    </message>
    <message>
        <source>已保存的操作流</source>
        <translation>Saved workflows</translation>
    </message>
    <message>
        <source>按名称 / 步骤里的工具名搜</source>
        <translation>Search by name or tool</translation>
    </message>
    <message>
        <source>没有匹配「%1」的操作流。

搜索同时匹配流程名称和步骤里的工具名。</source>
        <translation>No workflow matches &quot;%1&quot;.

The search looks at workflow names and at the tool names in their steps.</translation>
    </message>
    <message>
        <source>未保存的改动已丢弃 —— 这条流程在别处被改动、删除了，或不在当前列表里。</source>
        <translation>Unsaved changes dropped — this workflow was changed or deleted elsewhere, or is no longer in the list.</translation>
    </message>
    <message>
        <source>已换到另一条流程 ——「%1」未保存的改动已丢弃</source>
        <translation>Switched to another workflow — unsaved changes to &quot;%1&quot; were dropped</translation>
    </message>
    <message>
        <source>放弃未保存的改动？</source>
        <translation>Discard unsaved changes?</translation>
    </message>
    <message>
        <source>「%1」还有没保存的改动。换到另一条流程会丢掉它们。</source>
        <translation>&quot;%1&quot; has unsaved changes. Switching to another workflow discards them.</translation>
    </message>
    <message>
        <source>丢掉改动</source>
        <translation>Discard changes</translation>
    </message>
    <message>
        <source>留在这里</source>
        <translation>Stay here</translation>
    </message>
    <message numerus="yes">
        <source>停止并保存 · 已记 %n 步</source>
        <translation>
            <numerusform>Stop and save · %n step</numerusform>
            <numerusform>Stop and save · %n steps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>AI 正在录制 · 已记 %n 步</source>
        <translation>
            <numerusform>AI recording · %n step</numerusform>
            <numerusform>AI recording · %n steps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已保存 · %n 步。可以在右侧改名和调整步骤。</source>
        <translation>
            <numerusform>Saved · %n step. Rename it and adjust the steps on the right.</numerusform>
            <numerusform>Saved · %n steps. Rename it and adjust the steps on the right.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已录到 %n 步，但写库失败了。录制还在继续，步骤都还在 —— 稍后再点一次「停止并保存」。</source>
        <translation>
            <numerusform>%n step recorded, but writing to the database failed. The take goes on and keeps its steps — click &quot;Stop and save&quot; again in a moment.</numerusform>
            <numerusform>%n steps recorded, but writing to the database failed. The take goes on and keeps its steps — click &quot;Stop and save&quot; again in a moment.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>创建于 %1 · 上次运行 %2 · 共运行 %n 次</source>
        <translation>
            <numerusform>Created %1 · last run %2 · %n run total</numerusform>
            <numerusform>Created %1 · last run %2 · %n runs total</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已绑热键 %n 条：

%1</source>
        <translation>
            <numerusform>%n hotkey bound:

%1</numerusform>
            <numerusform>%n hotkeys bound:

%1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 条操作流，**都还没绑热键**。

选中左侧任一条，在右侧「热键」那一行按下想用的组合键即可。</source>
        <translation>
            <numerusform>%n workflow, **it has no hotkey yet**.

Select it on the left and press the combination you want in the &quot;Hotkey&quot; row on the right.</numerusform>
            <numerusform>%n workflows, **none has a hotkey yet**.

Select any of them on the left and press the combination you want in the &quot;Hotkey&quot; row on the right.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>已导入「%1」· %n 步</source>
        <translation>
            <numerusform>Imported &quot;%1&quot; · %n step</numerusform>
            <numerusform>Imported &quot;%1&quot; · %n steps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 条</source>
        <translation>
            <numerusform>%n item</numerusform>
            <numerusform>%n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 / %n 条</source>
        <translation>
            <numerusform>%1 / %n item</numerusform>
            <numerusform>%1 / %n items</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（共 %n 个字符）</source>
        <translation>
            <numerusform> (%n character in all)</numerusform>
            <numerusform> (%n characters in all)</numerusform>
        </translation>
    </message>
    <message>
        <source>截图 %1</source>
        <translation>capture %1</translation>
    </message>
    <message>
        <source> → %1</source>
        <translation> → %1</translation>
    </message>
    <message>
        <source>录制原理：记下经 MCP 工具发生的动作，点击按坐标记</source>
        <translation>How recording works: actions made through MCP tools are recorded, clicks by their coordinates</translation>
    </message>
    <message>
        <source>录下来的是经 MCP 工具调用发生的动作（AI 或回放引擎发出的那些），不是你自己的鼠标键盘，点 Tessary 自己的界面也不记。这个桌面（X11）上认不出窗口里的控件，基于控件的工具（click_element_by_id / type_into_element…）在这里用不了，所以点击、拖拽、滚动都按坐标记：窗口挪了位置、换了分辨率，回放可能点偏，回放前把窗口摆回录制时的样子。你开的录制用上面的「停止并保存」结束；AI 开的录制由 AI 自己结束。</source>
        <translation>What is recorded are actions made through MCP tool calls (those from the AI or the replay engine), not your own mouse and keyboard, and not clicks on Tessary&apos;s own interface. On this desktop (X11) the controls inside windows cannot be identified, so the element tools (click_element_by_id / type_into_element…) are not available here, and clicks, drags and scrolls are recorded as coordinates: after the window moved or the resolution changed a replay may miss, so put the windows back as they were when you recorded. A take you started ends with &quot;Stop and save&quot; above; a take the AI started is ended by the AI.</translation>
    </message>
    <message>
        <source>1. 点「录制新操作流」，然后让 AI 经 MCP 工具去做这件事 —— 这个桌面上记的是点击的坐标，窗口挪了位置、换了分辨率，回放可能点偏，回放前把窗口摆回录制时的样子。

2. 录完在右侧填个名字（这个名字也是 AI 侧 workflow_run 的调用句柄）。

3. 之后两条路重放：在这里点「▶ 运行」，或者直接叫 AI 跑它。也可以绑一个热键 —— 这个平台上不注册全局热键，绑定会保存下来，但按下去不会触发。

———— 边界 ————

%1</source>
        <translation>1. Click &quot;Record new workflow&quot;, then let the AI do the task through MCP tools — on this desktop clicks are recorded by their coordinates, so a replay may miss after the window moved or the resolution changed; put the windows back as they were when you recorded.

2. When done, give it a name on the right (the name is also what the AI passes to workflow_run).

3. Replay it by clicking &quot;▶ Run&quot; here, or ask the AI to run it. You can also bind a hotkey — global hotkeys are not registered on this platform, so the binding is kept but pressing it does nothing.

———— Limits ————

%1</translation>
    </message>
    <message numerus="yes">
        <source>「%1」· %n 步。</source>
        <translation>
            <numerusform>&quot;%1&quot; · %n step.</numerusform>
            <numerusform>&quot;%1&quot; · %n steps.</numerusform>
        </translation>
    </message>
    <message>
        <source>%1：</source>
        <comment>a kind of step, then its steps</comment>
        <translation>%1:</translation>
    </message>
    <message numerus="yes">
        <source>…还有 %n 步，导入后在步骤表里都能看到</source>
        <translation>
            <numerusform>…and %n more step</numerusform>
            <numerusform>…and %n more steps</numerusform>
        </translation>
    </message>
    <message>
        <source>运行时这些步骤会动到你的电脑：</source>
        <translation>When run, these steps act on your computer:</translation>
    </message>
    <message>
        <source>按键</source>
        <translation>Press keys</translation>
    </message>
    <message>
        <source>输入文字</source>
        <translation>Type text</translation>
    </message>
    <message numerus="yes">
        <source>…还有 %n 步</source>
        <translation>
            <numerusform>…and %n more step</numerusform>
            <numerusform>…and %n more steps</numerusform>
        </translation>
    </message>
    <message>
        <source>其余步骤</source>
        <translation>Other steps</translation>
    </message>
    <message>
        <source>步骤</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>，</source>
        <comment>between the steps of a list</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>只导入，不会运行。</source>
        <translation>This only imports; nothing runs now. </translation>
    </message>
    <message>
        <source>第一次运行前，会再问你一次是否让它启动这些程序。</source>
        <translation>Before its first run you will be asked once more whether it may start these programs. </translation>
    </message>
    <message>
        <source>要导入吗？</source>
        <translation>Import it?</translation>
    </message>
    <message numerus="yes">
        <source>%n 步</source>
        <translation>
            <numerusform>%n step</numerusform>
            <numerusform>%n steps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> · 跑过 %n 次</source>
        <translation>
            <numerusform> · ran %n time</numerusform>
            <numerusform> · ran %n times</numerusform>
        </translation>
    </message>
    <message>
        <source>这条操作流的步骤</source>
        <translation>Steps of this workflow</translation>
    </message>
</context>
<context>
    <name>tessary::WorkflowPlayer</name>
    <message>
        <source>已被用户停止(第 %1/%2 步)</source>
        <translation>Stopped by the user (at step %1/%2)</translation>
    </message>
    <message>
        <source>没有运行：这条导入的操作流要启动程序，你没有同意</source>
        <translation>Not run: this imported workflow starts programs, and you did not allow it</translation>
    </message>
    <message>
        <source>第 %1/%2 步失败(%3):%4</source>
        <translation>Step %1/%2 failed (%3): %4</translation>
    </message>
    <message numerus="yes">
        <source>%n 步全部完成</source>
        <translation>
            <numerusform>%n step completed</numerusform>
            <numerusform>All %n steps completed</numerusform>
        </translation>
    </message>
    <message>
        <source>「%1」是导入的操作流，这是它第一次运行。它会启动这些程序：</source>
        <translation>&quot;%1&quot; is an imported workflow and this is its first run. It starts these programs:</translation>
    </message>
    <message>
        <source>让它启动这些程序吗？只问这一次。</source>
        <translation>Let it start these programs? You are asked only this once.</translation>
    </message>
    <message>
        <source>Tessary · 操作流</source>
        <translation>Tessary · Workflows</translation>
    </message>
    <message>
        <source>允许并运行</source>
        <translation>Allow and run</translation>
    </message>
    <message>
        <source>不运行</source>
        <translation>Don&apos;t run</translation>
    </message>
    <message>
        <source>断言失败:界面上找不到元素「%1」</source>
        <translation>Assertion failed: no element &quot;%1&quot; on the screen</translation>
    </message>
    <message>
        <source>断言失败:窗口文本里没有「%1」</source>
        <translation>Assertion failed: the window text has no &quot;%1&quot;</translation>
    </message>
    <message>
        <source>未知的断言类型:%1</source>
        <translation>Unknown kind of assertion: %1</translation>
    </message>
</context>
<context>
    <name>tessary::WorkflowRecordBadge</name>
    <message>
        <source>停止并保存</source>
        <translation>Stop and save</translation>
    </message>
    <message>
        <source>停止并保存操作流录制</source>
        <translation>Stop and save the workflow recording</translation>
    </message>
    <message>
        <source>正在录制操作流</source>
        <translation>Recording a workflow</translation>
    </message>
    <message>
        <source>AI 正在录制操作流</source>
        <translation>AI is recording a workflow</translation>
    </message>
    <message numerus="yes">
        <source>正在录制操作流 · 已记 %n 步</source>
        <translation>
            <numerusform>Recording a workflow · %n step so far</numerusform>
            <numerusform>Recording a workflow · %n steps so far</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>AI 正在录制操作流 · 已记 %n 步</source>
        <translation>
            <numerusform>AI is recording a workflow · %n step so far</numerusform>
            <numerusform>AI is recording a workflow · %n steps so far</numerusform>
        </translation>
    </message>
    <message>
        <source>刚刚：%1</source>
        <translation>Just now: %1</translation>
    </message>
</context>
<context>
    <name>tessary::WorkflowRecorder</name>
    <message>
        <source>录制 %1</source>
        <translation>Recorded %1</translation>
    </message>
</context>
<context>
    <name>tessary::ZipWriter</name>
    <message>
        <source>无法写入 %1:%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>临时文件名都被占用</source>
        <translation>every temporary file name is taken</translation>
    </message>
    <message>
        <source>读不出 %1:%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>条目名有 %1 字节,超过 ZIP 的上限 65535:%2…</source>
        <translation>The entry name has %1 bytes, over the ZIP limit of 65535: %2…</translation>
    </message>
    <message>
        <source>写入 %1 失败:%2</source>
        <translation>Writing %1 failed: %2</translation>
    </message>
    <message>
        <source>写中央目录失败:%1</source>
        <translation>Writing the central directory failed: %1</translation>
    </message>
    <message>
        <source>条目名不安全，解压时会跑到目标文件夹之外：%1</source>
        <translation>Unsafe entry name: unpacked, it would land outside the target folder: %1</translation>
    </message>
</context>
<context>
    <name>tessary::aiaccess</name>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>端点上报</source>
        <translation>From endpoint</translation>
    </message>
    <message>
        <source>预置 · 可能过时</source>
        <translation>Preset · may be outdated</translation>
    </message>
    <message>
        <source>OpenAI 兼容</source>
        <translation>OpenAI-compatible</translation>
    </message>
</context>
<context>
    <name>tessary::aiaccess::AiImportDialog</name>
    <message>
        <source>粘贴导入</source>
        <translation>Paste to import</translation>
    </message>
    <message>
        <source>粘贴别的软件分享的 ai.profile 配置</source>
        <translation>Paste an ai.profile config shared by another program</translation>
    </message>
    <message>
        <source>单条、打包都认；字段拼写（baseURL / baseUrl / base_url）也都认。只在本机解析。</source>
        <translation>Single configs and bundles both work, and so do all field spellings (baseURL / baseUrl / base_url). Parsed on this machine only.</translation>
    </message>
    <message>
        <source>配置文本</source>
        <translation>Config text</translation>
    </message>
    <message>
        <source>从剪贴板读取</source>
        <translation>Read from clipboard</translation>
    </message>
    <message>
        <source>填入模板</source>
        <translation>Insert template</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>导入后不会自动设为当前</source>
        <translation>Imported configs are not made current automatically</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>导入 %1 条</source>
        <translation>Import %1</translation>
    </message>
    <message>
        <source>导入后不会自动设为当前；重名会自动加序号</source>
        <translation>Imported configs are not made current automatically; duplicate names get a number</translation>
    </message>
    <message>
        <source>✓ 识别到 1 条配置</source>
        <translation>✓ 1 config found</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>协议</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>服务商</source>
        <translation>Provider</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>（未提供，使用服务商默认地址）</source>
        <translation>(not given, the provider&apos;s default address is used)</translation>
    </message>
    <message>
        <source>密钥</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>（未提供）</source>
        <translation>(not given)</translation>
    </message>
    <message>
        <source>模型</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Fetch</translation>
    </message>
    <message>
        <source>来源未提供，已填默认值 · 请确认</source>
        <translation>Not given by the source, default filled in · please check</translation>
    </message>
    <message>
        <source>获取中…</source>
        <translation>Fetching…</translation>
    </message>
    <message>
        <source>✗ 获取失败（%1）—— 导入后可以在编辑里细查</source>
        <translation>✗ Fetch failed (%1) — you can look into it in the editor after importing</translation>
    </message>
    <message>
        <source>模型待确认</source>
        <translation>Model to be confirmed</translation>
    </message>
    <message>
        <source>（无密钥）</source>
        <translation>(no key)</translation>
    </message>
    <message>
        <source>另有 %1 条已跳过：OAuth 档案的凭据与签发它的设备绑定，换一台机器用不了。</source>
        <translation>%1 more skipped: an OAuth profile&apos;s credentials are bound to the device that issued them and won&apos;t work on another machine.</translation>
    </message>
    <message>
        <source>⚠ 这段内容不是可导入的 ai.profile 配置</source>
        <translation>⚠ This text is not an importable ai.profile config</translation>
    </message>
    <message numerus="yes">
        <source>✓ 发现 %n 个可对话模型</source>
        <translation>
            <numerusform>✓ %n chat model found</numerusform>
            <numerusform>✓ %n chat models found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>✓ 识别到 %n 条配置，将全部导入</source>
        <translation>
            <numerusform>✓ %n config found, it will be imported</numerusform>
            <numerusform>✓ %n configs found, all will be imported</numerusform>
        </translation>
    </message>
    <message>
        <source>获取模型列表</source>
        <translation>Fetch the model list</translation>
    </message>
    <message>
        <source>我的服务</source>
        <translation>My service</translation>
    </message>
    <message>
        <source>sk-在这里填你的密钥</source>
        <translation>sk-your-key-here</translation>
    </message>
</context>
<context>
    <name>tessary::aiaccess::AiProxyCard</name>
    <message>
        <source>网络代理</source>
        <translation>Network proxy</translation>
    </message>
    <message>
        <source>AI 请求、获取模型、检查更新和上传都走这里的代理 · 点底部「应用」后保存 · 不会改动系统自己的代理设置</source>
        <translation>AI requests, model fetching, update checks and uploads go through this proxy · Saved with &quot;Apply&quot; at the bottom · The system&apos;s own proxy settings are not changed</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Use system</translation>
    </message>
    <message>
        <source>直连</source>
        <translation>Direct</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>代理模式</source>
        <translation>Proxy mode</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Clash / v2rayN 这类工具两种都开，选哪个都行；公司代理多是 HTTP。</source>
        <translation>Tools like Clash / v2rayN open both, so either works; corporate proxies are usually HTTP.</translation>
    </message>
    <message>
        <source>代理类型</source>
        <translation>Proxy type</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>主机名或 IP，不要带 http:// 前缀。</source>
        <translation>Host name or IP, without an http:// prefix.</translation>
    </message>
    <message>
        <source>代理主机</source>
        <translation>Proxy host</translation>
    </message>
    <message>
        <source>代理端口</source>
        <translation>Proxy port</translation>
    </message>
    <message>
        <source>认证（可选）</source>
        <translation>Authentication (optional)</translation>
    </message>
    <message>
        <source>密码与 AI 密钥一样用系统加密单独存放，不进 config.ini。</source>
        <translation>Like AI keys, the password is encrypted by the system and stored separately, never in config.ini.</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>代理用户名</source>
        <translation>Proxy user name</translation>
    </message>
    <message>
        <source>代理密码</source>
        <translation>Proxy password</translation>
    </message>
    <message>
        <source>所有请求直连，忽略系统代理。</source>
        <translation>All requests connect directly, ignoring the system proxy.</translation>
    </message>
    <message>
        <source>只对 Tessary 生效。</source>
        <translation>Applies to Tessary only.</translation>
    </message>
    <message>
        <source>读系统的代理设置（含 PAC 自动配置脚本）。开了 Clash 等工具的「系统代理」时选这个就行。</source>
        <translation>Reads the system proxy settings (including PAC scripts). Pick this if a tool like Clash has &quot;system proxy&quot; turned on.</translation>
    </message>
    <message>
        <source>留空 = 保留原密码</source>
        <translation>Leave empty to keep the saved password</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>⚠ 主机和端口都要填 —— 填不全时保存后按直连处理。</source>
        <translation>⚠ Fill in both host and port — otherwise connections go direct after saving.</translation>
    </message>
</context>
<context>
    <name>tessary::aiaccess::AiServiceDialog</name>
    <message>
        <source>这个服务商还要求填写「%1」，这里暂时没有这一项，所以不能获取、测试或保存。</source>
        <translation>This provider also requires &quot;%1&quot;, which this dialog has no field for yet, so it can&apos;t fetch, test or save.</translation>
    </message>
    <message>
        <source>新建模型服务</source>
        <translation>New model service</translation>
    </message>
    <message>
        <source>编辑模型服务</source>
        <translation>Edit model service</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>只给你自己区分用，不会发给服务端。</source>
        <translation>Only for telling services apart; never sent to the server.</translation>
    </message>
    <message>
        <source>服务商 &lt;span style=&quot;color:%1&quot;&gt;*&lt;/span&gt;</source>
        <translation>Provider &lt;span style=&quot;color:%1&quot;&gt;*&lt;/span&gt;</translation>
    </message>
    <message>
        <source>接口地址</source>
        <translation>API address</translation>
    </message>
    <message>
        <source>这个服务商没有预置地址，填好后才能获取、测试和创建。</source>
        <translation>This provider has no preset address. Fill it in to fetch, test and create.</translation>
    </message>
    <message>
        <source>API 密钥</source>
        <translation>API key</translation>
    </message>
    <message>
        <source>显示 / 隐藏</source>
        <translation>Show / hide</translation>
    </message>
    <message>
        <source>模型</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>选一个，或直接输入</source>
        <translation>Pick one or type it</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Fetch</translation>
    </message>
    <message>
        <source>零成本：只查模型清单，不产生费用</source>
        <translation>Free: only lists models, no charge</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>换回预置的建议清单</source>
        <translation>Switch back to the preset&apos;s suggested list</translation>
    </message>
    <message>
        <source>限额</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>用于裁剪历史、给 max_tokens 封顶</source>
        <translation>Used to trim history and cap max_tokens</translation>
    </message>
    <message>
        <source>上下文窗口（token）</source>
        <translation>Context window (tokens)</translation>
    </message>
    <message>
        <source>单次输出上限（token）</source>
        <translation>Max output (tokens)</translation>
    </message>
    <message>
        <source>测试连接</source>
        <translation>Test connection</translation>
    </message>
    <message>
        <source>真发一句对话，约几十 token</source>
        <translation>Sends one real message, a few dozen tokens</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>创建</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>本地服务：先在本机把它跑起来，再回来点「获取」</source>
        <translation>Local service: start it on this machine first, then come back and click &quot;Fetch&quot;</translation>
    </message>
    <message>
        <source>去申请密钥</source>
        <translation>Get a key</translation>
    </message>
    <message>
        <source>✓ %1 实测调通</source>
        <translation>✓ Verified working %1</translation>
    </message>
    <message>
        <source>未核实（照官方文档抄录）</source>
        <translation>Unverified (copied from official docs)</translation>
    </message>
    <message>
        <source>接口地址 &lt;span style=&quot;color:%1&quot;&gt;*&lt;/span&gt;</source>
        <translation>API address &lt;span style=&quot;color:%1&quot;&gt;*&lt;/span&gt;</translation>
    </message>
    <message>
        <source>选好服务商后自动填入</source>
        <translation>Filled in after you choose a provider</translation>
    </message>
    <message>
        <source>Anthropic 协议：只填到主机名也行，会按约定补 /v1；末尾加 # 表示别补。</source>
        <translation>Anthropic protocol: a bare host name is fine, /v1 is appended by convention; end with # to prevent that.</translation>
    </message>
    <message>
        <source>照服务商文档填，写什么就用什么（OpenAI 兼容不替你补 /v1）。误粘了完整的 /chat/completions 会自动剥掉。</source>
        <translation>Enter it as the provider documents it; it&apos;s used as-is (no /v1 is added for OpenAI-compatible). A pasted full /chat/completions is stripped automatically.</translation>
    </message>
    <message>
        <source>留空 = 保留原密钥</source>
        <translation>Leave empty to keep the saved key</translation>
    </message>
    <message>
        <source>已保存（%1）</source>
        <translation>Saved (%1)</translation>
    </message>
    <message>
        <source>可留空（本地服务常不校验）</source>
        <translation>Optional (local services often don&apos;t check)</translation>
    </message>
    <message>
        <source>先选服务商</source>
        <translation>Choose a provider first</translation>
    </message>
    <message>
        <source>先填接口地址</source>
        <translation>Enter the API address first</translation>
    </message>
    <message>
        <source>获取中…</source>
        <translation>Fetching…</translation>
    </message>
    <message>
        <source>测试中…</source>
        <translation>Testing…</translation>
    </message>
    <message>
        <source>⚠ 端点返回了空清单，仍可从建议里选或直接输入</source>
        <translation>⚠ The endpoint returned an empty list; you can still pick a suggestion or type a model</translation>
    </message>
    <message>
        <source>⚠ 端点清单里没有「%1」（清单不一定全），要换一个吗？</source>
        <translation>⚠ &quot;%1&quot; is not in the endpoint&apos;s list (the list may be incomplete). Switch to another?</translation>
    </message>
    <message>
        <source>（空）</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>✓ 可以使用 · %1 · %2</source>
        <translation>✓ Works · %1 · %2</translation>
    </message>
    <message>
        <source>模型回复：%1</source>
        <translation>Model replied: %1</translation>
    </message>
    <message>
        <source>✗ 测试失败</source>
        <translation>✗ Test failed</translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation>Reason: %1</translation>
    </message>
    <message>
        <source>这把密钥没开通该模型，或余额 / 额度用完</source>
        <translation>The key doesn&apos;t have access to this model, or the balance / quota is used up</translation>
    </message>
    <message>
        <source>中转站列了这个模型，但没接上游</source>
        <translation>The relay lists this model but isn&apos;t connected upstream</translation>
    </message>
    <message>
        <source>模型名大小写、日期后缀不对</source>
        <translation>The model name&apos;s case or date suffix is wrong</translation>
    </message>
    <message>
        <source>✗ 地址和密钥没问题，但这个模型调用失败</source>
        <translation>✗ The address and key are fine, but calling this model failed</translation>
    </message>
    <message>
        <source>端点原话：%1</source>
        <translation>Endpoint said: %1</translation>
    </message>
    <message>
        <source>✗ 密钥无效或已过期：%1</source>
        <translation>✗ The key is invalid or expired: %1</translation>
    </message>
    <message>
        <source>这个地址上没有模型接口（HTTP 404，或返回的是网页）。实际请求：%1</source>
        <translation>There is no model API at this address (HTTP 404, or a web page was returned). Requested: %1</translation>
    </message>
    <message>
        <source>这个地址没有版本段，多半应该是 &lt;b&gt;%1&lt;/b&gt;</source>
        <translation>This address has no version segment; it&apos;s most likely &lt;b&gt;%1&lt;/b&gt;</translation>
    </message>
    <message>
        <source>改用这个地址</source>
        <translation>Use this address</translation>
    </message>
    <message>
        <source>地址已经带了版本段，问题不在「少 /v1」—— 请对照服务商文档核对路径。</source>
        <translation>The address already has a version segment, so a missing /v1 isn&apos;t the problem — check the path against the provider&apos;s docs.</translation>
    </message>
    <message>
        <source>恢复预置地址</source>
        <translation>Restore preset address</translation>
    </message>
    <message>
        <source>✗ 端点不存在</source>
        <translation>✗ Endpoint not found</translation>
    </message>
    <message>
        <source>地址和密钥不一定有错 —— 国内访问这个站点通常需要代理。可以在设置页「网络代理」里配置，点底部「应用」后回来重试。</source>
        <translation>The address and key may be fine — this site usually needs a proxy from mainland China. Set one up under &quot;Network proxy&quot; on the settings page, click &quot;Apply&quot;, then retry.</translation>
    </message>
    <message>
        <source>地址和密钥不一定有错 —— 请检查网络或稍后重试。</source>
        <translation>The address and key may be fine — check your network or retry later.</translation>
    </message>
    <message>
        <source>⚠ 连不上 %1（超时或无法连接）</source>
        <translation>⚠ Can&apos;t reach %1 (timed out or connection failed)</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>⚠ 这把密钥要求另一种协议</source>
        <translation>⚠ This key requires a different protocol</translation>
    </message>
    <message>
        <source>请换用对应的服务商模板（如「Claude Code 客户端」）。</source>
        <translation>Switch to the matching provider template (for example &quot;Claude Code client&quot;).</translation>
    </message>
    <message>
        <source>✗ 这个服务商模板没有预填地址，请先填接口地址</source>
        <translation>✗ This provider template has no default address — enter the API address first</translation>
    </message>
    <message>
        <source>✗ 缺少必填配置项</source>
        <translation>✗ A required setting is missing</translation>
    </message>
    <message>
        <source>请先填写该服务商要求的配置项：%1</source>
        <translation>Fill in the setting this provider requires first: %1</translation>
    </message>
    <message>
        <source>✗ 端点返回了预期外的内容</source>
        <translation>✗ The endpoint returned something unexpected</translation>
    </message>
    <message>
        <source>✗ 验证失败，请检查配置</source>
        <translation>✗ Verification failed — check the settings</translation>
    </message>
    <message>
        <source>窗口 %1 · 输出 %2</source>
        <translation>Window %1 · output %2</translation>
    </message>
    <message>
        <source>端点上报 %1</source>
        <translation>Endpoint reports %1</translation>
    </message>
    <message>
        <source>预估 %1</source>
        <translation>Estimated %1</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>优先于端点与预置</source>
        <translation>Overrides endpoint and preset</translation>
    </message>
    <message>
        <source>留空即沿用；每次现查，不落库</source>
        <translation>Leave empty to use it; looked up each time, not saved</translation>
    </message>
    <message>
        <source>点「获取」时取得</source>
        <translation>Obtained when you click &quot;Fetch&quot;</translation>
    </message>
    <message>
        <source>照常发送，服务端报超长时再自动裁掉较早的历史</source>
        <translation>Sent as-is; older history is trimmed automatically if the server says it is too long</translation>
    </message>
    <message>
        <source>对话时按默认 2048 封顶</source>
        <translation>Capped at the default 2048</translation>
    </message>
    <message numerus="yes">
        <source>✓ 发现 %n 个可对话模型</source>
        <translation>
            <numerusform>✓ Found %n chat model</numerusform>
            <numerusform>✓ Found %n chat models</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>（已滤掉 %n 个向量 / 重排 / 语音等）</source>
        <translation>
            <numerusform> (%n embedding / rerank / audio model filtered out)</numerusform>
            <numerusform> (%n embedding / rerank / audio models filtered out)</numerusform>
        </translation>
    </message>
    <message>
        <source> · 往返 %1</source>
        <translation> · round trip %1</translation>
    </message>
    <message numerus="yes">
        <source>⚠ 端点不认识当前模型，已为你载入它提供的 %n 个可用模型</source>
        <translation>
            <numerusform>⚠ The endpoint doesn&apos;t know this model; loaded the %n model it offers</numerusform>
            <numerusform>⚠ The endpoint doesn&apos;t know this model; loaded the %n models it offers</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tessary::aiaccess::AiServicesCard</name>
    <message>
        <source>模型服务</source>
        <translation>Model services</translation>
    </message>
    <message>
        <source>粘贴导入</source>
        <translation>Paste to import</translation>
    </message>
    <message>
        <source>新建模型服务</source>
        <translation>New model service</translation>
    </message>
    <message>
        <source>还没有模型服务</source>
        <translation>No model services yet</translation>
    </message>
    <message>
        <source>新建一个，或粘贴别的软件分享的 ai.profile 配置。AI 对话、识字、翻译都用「当前」那一条。</source>
        <translation>Create one, or paste an ai.profile config shared by another app. AI chat, OCR and translation all use the current one.</translation>
    </message>
    <message>
        <source>删除模型服务</source>
        <translation>Delete model service</translation>
    </message>
    <message>
        <source>删除「%1」？它的密钥会一并从本机删除，无法恢复。</source>
        <translation>Delete &quot;%1&quot;? Its key will also be removed from this machine. This can&apos;t be undone.</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>密钥用系统凭据加密单独存放，不进 config.ini · 增删改即时生效，不受底部「应用」影响</source>
        <translation>Keys are encrypted by the system and stored separately, never in config.ini · Changes take effect immediately and don&apos;t depend on &quot;Apply&quot; below</translation>
    </message>
    <message>
        <source>桌面密钥环没有应答，密钥暂用本机绑定的备用密钥加密单独存放，不进 config.ini · 增删改即时生效，不受底部「应用」影响</source>
        <translation>The desktop keyring did not answer, so keys are encrypted with this machine&apos;s fallback key for now and stored separately, never in config.ini · Changes take effect immediately and don&apos;t depend on &quot;Apply&quot; below</translation>
    </message>
    <message>
        <source>当前</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>（未填接口地址）</source>
        <translation>(no API address)</translation>
    </message>
    <message>
        <source>测试中…</source>
        <translation>Testing…</translation>
    </message>
    <message>
        <source>去修改</source>
        <translation>Fix it</translation>
    </message>
    <message>
        <source>设为当前</source>
        <translation>Make current</translation>
    </message>
    <message>
        <source>测试连接（真发一句对话）</source>
        <translation>Test connection (sends one real message)</translation>
    </message>
    <message>
        <source>分享（复制 ai.profile，密钥默认不带）</source>
        <translation>Share (copies ai.profile; the key stays out unless you choose)</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>✓ 已添加「%1」</source>
        <translation>✓ Added &quot;%1&quot;</translation>
    </message>
    <message>
        <source>✓ 可以使用 · %1 ms</source>
        <translation>✓ Works · %1 ms</translation>
    </message>
    <message>
        <source>✗ 地址与密钥正常，但模型没回话</source>
        <translation>✗ Address and key are fine, but the model didn&apos;t reply</translation>
    </message>
    <message>
        <source>✗ 密钥无效</source>
        <translation>✗ Invalid key</translation>
    </message>
    <message>
        <source>✗ 接口地址不对</source>
        <translation>✗ Wrong API address</translation>
    </message>
    <message>
        <source>✗ 连不上（这个站点通常要代理，见下方「网络代理」）</source>
        <translation>✗ Can&apos;t connect (this site usually needs a proxy — see &quot;Network proxy&quot; below)</translation>
    </message>
    <message>
        <source>✗ 连不上</source>
        <translation>✗ Can&apos;t connect</translation>
    </message>
    <message>
        <source>✗ 缺少必填项</source>
        <translation>✗ Missing required field</translation>
    </message>
    <message>
        <source>✗ 测试失败</source>
        <translation>✗ Test failed</translation>
    </message>
    <message>
        <source>⚠ 已复制「%1」（含明文密钥，60 秒后从剪贴板清除）—— 对方粘进任意支持 ai.profile 的软件就能直接用。只发给你自己的另一台机器或完全信任的人，别发到群里。</source>
        <translation>⚠ Copied &quot;%1&quot; (with the plain-text key, cleared from the clipboard in 60 s) — anyone can paste it into an app that supports ai.profile and use it right away. Only send it to your own machines or people you fully trust, never to a group chat.</translation>
    </message>
    <message>
        <source>✓ 已复制「%1」（不含密钥，对方需自己填入密钥）</source>
        <translation>✓ Copied &quot;%1&quot; (without the key; whoever uses it enters their own)</translation>
    </message>
    <message>
        <source>分享模型服务</source>
        <translation>Share model service</translation>
    </message>
    <message>
        <source>「%1」存有密钥。要把密钥一起复制吗？

拿到含密钥文字的人都能直接用这个服务、花你的额度；剪贴板管理器和聊天记录也可能留住它。含密钥的文字 60 秒后从剪贴板清除。</source>
        <translation>&quot;%1&quot; has a stored key. Copy the key along with it?

Anyone who gets text with the key can use this service right away and spend your quota; clipboard managers and chat logs may keep it, too. Text with the key is cleared from the clipboard after 60 s.</translation>
    </message>
    <message>
        <source>连同密钥复制</source>
        <translation>Copy with key</translation>
    </message>
    <message>
        <source>不含密钥复制</source>
        <translation>Copy without key</translation>
    </message>
    <message>
        <source>✓ 已复制「%1」（这条没有密钥）</source>
        <translation>✓ Copied &quot;%1&quot; (it has no key)</translation>
    </message>
    <message>
        <source>已删除「%1」</source>
        <translation>Deleted &quot;%1&quot;</translation>
    </message>
    <message>
        <source>✓ 已导入「%1」</source>
        <translation>✓ Imported &quot;%1&quot;</translation>
    </message>
    <message>
        <source>✓ 已导入 %1 条模型服务</source>
        <translation>✓ Imported %1 model services</translation>
    </message>
    <message>
        <source>粘贴别处复制来的服务配置，一次导入</source>
        <translation>Paste service settings copied elsewhere and import them at once</translation>
    </message>
</context>
<context>
    <name>tessary::aiaccess::ConnectionTester</name>
    <message>
        <source>回一句话证明你在听。</source>
        <translation>Reply with one sentence to prove you&apos;re listening.</translation>
    </message>
    <message>
        <source>请求没有发出</source>
        <translation>The request was not sent</translation>
    </message>
</context>
<context>
    <name>tessary::aiaccess::ProviderPicker</name>
    <message>
        <source>搜索服务商（名称、地址片段都行）</source>
        <translation>Search providers (name or part of the address)</translation>
    </message>
    <message>
        <source>清单来自 ai-profile 规范 v%1 ·「未核实」= 照官方文档抄录，还没人用真密钥调通过</source>
        <translation>List from the ai-profile spec v%1 · &quot;Unverified&quot; = copied from official docs, not yet tested with a real key</translation>
    </message>
    <message>
        <source>选择服务商…</source>
        <translation>Choose a provider…</translation>
    </message>
    <message>
        <source>服务商：未选择</source>
        <translation>Provider: not chosen</translation>
    </message>
    <message>
        <source>（规范数据加载失败）</source>
        <translation>(failed to load spec data)</translation>
    </message>
    <message>
        <source>服务商：%1</source>
        <translation>Provider: %1</translation>
    </message>
    <message>
        <source>本地</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>✓ 实测 %1</source>
        <translation>✓ Verified %1</translation>
    </message>
    <message>
        <source>未核实</source>
        <translation>Unverified</translation>
    </message>
</context>
<context>
    <name>tessary::aiprofile</name>
    <message>
        <source>顶层必须是 JSON 对象</source>
        <translation>the top level must be a JSON object</translation>
    </message>
    <message>
        <source>`kind` 必须是字符串</source>
        <translation>`kind` must be a string</translation>
    </message>
    <message>
        <source>`v` 必须是非负整数</source>
        <translation>`v` must be a whole number of 0 or more</translation>
    </message>
    <message>
        <source>打包的 `data` 必须是对象</source>
        <translation>a bundle&apos;s `data` must be an object</translation>
    </message>
    <message>
        <source>`profiles` 必须是数组</source>
        <translation>`profiles` must be an array</translation>
    </message>
</context>
<context>
    <name>tessary::aispec</name>
    <message>
        <source>Anthropic 官方</source>
        <translation>Anthropic (official)</translation>
    </message>
    <message>
        <source>官方 Messages 接口，Key 以 sk-ant- 开头，在 console.anthropic.com 申请。</source>
        <translation>The official Messages API; keys start with sk-ant- and are issued at console.anthropic.com.</translation>
    </message>
    <message>
        <source>Anthropic / 协议档</source>
        <translation>Anthropic / protocol</translation>
    </message>
    <message>
        <source>Claude Code 客户端（自定义接口地址）</source>
        <translation>Claude Code client (custom address)</translation>
    </message>
    <message>
        <source>填写中转或代理服务给出的 Anthropic 协议地址和 Key。</source>
        <translation>Enter the Anthropic-protocol address and key your relay or proxy service gives you.</translation>
    </message>
    <message>
        <source>Codex 客户端（自定义接口地址）</source>
        <translation>Codex client (custom address)</translation>
    </message>
    <message>
        <source>填写中转服务给出的 OpenAI 兼容地址（通常以 /v1 结尾）和 Key。</source>
        <translation>Enter the OpenAI-compatible address (usually ending in /v1) and key your relay service gives you.</translation>
    </message>
    <message>
        <source>DeepSeek</source>
        <translation>DeepSeek</translation>
    </message>
    <message>
        <source>在 platform.deepseek.com 创建 Key（sk- 开头）。</source>
        <translation>Create a key at platform.deepseek.com (starts with sk-).</translation>
    </message>
    <message>
        <source>国内</source>
        <translation>China</translation>
    </message>
    <message>
        <source>智谱 GLM</source>
        <translation>Zhipu GLM</translation>
    </message>
    <message>
        <source>接口地址以 /api/paas/v4 结尾，不要再加 /v1。</source>
        <translation>The address ends in /api/paas/v4; do not add /v1.</translation>
    </message>
    <message>
        <source>通义千问（阿里云百炼）</source>
        <translation>Qwen (Alibaba Cloud Model Studio)</translation>
    </message>
    <message>
        <source>使用百炼的 OpenAI 兼容模式，Key 在百炼控制台创建。</source>
        <translation>Uses Model Studio&apos;s OpenAI-compatible mode; create the key in the Model Studio console.</translation>
    </message>
    <message>
        <source>月之暗面 Kimi</source>
        <translation>Moonshot Kimi</translation>
    </message>
    <message>
        <source>国内站用 api.moonshot.cn，国际站用 api.moonshot.ai。</source>
        <translation>Use api.moonshot.cn for the China site, api.moonshot.ai for the international site.</translation>
    </message>
    <message>
        <source>硅基流动 SiliconFlow</source>
        <translation>SiliconFlow</translation>
    </message>
    <message>
        <source>模型名带组织前缀，例如 deepseek-ai/DeepSeek-V3。</source>
        <translation>Model names carry an organisation prefix, for example deepseek-ai/DeepSeek-V3.</translation>
    </message>
    <message>
        <source>火山方舟（豆包）</source>
        <translation>Volcano Ark (Doubao)</translation>
    </message>
    <message>
        <source>接口地址以 /api/v3 结尾；模型名也可以填推理接入点 ID。</source>
        <translation>The address ends in /api/v3; the model name may also be an inference endpoint ID.</translation>
    </message>
    <message>
        <source>腾讯 TokenHub</source>
        <translation>Tencent TokenHub</translation>
    </message>
    <message>
        <source>在腾讯云控制台创建 API Key。</source>
        <translation>Create an API key in the Tencent Cloud console.</translation>
    </message>
    <message>
        <source>MiniMax（稀宇科技）</source>
        <translation>MiniMax</translation>
    </message>
    <message>
        <source>Key 在 MiniMax 开放平台的接口密钥页面创建。</source>
        <translation>Create the key on the API keys page of the MiniMax open platform.</translation>
    </message>
    <message>
        <source>百度千帆</source>
        <translation>Baidu Qianfan</translation>
    </message>
    <message>
        <source>千帆 V2 接口，地址以 /v2 结尾，Key 以 bce-v3/ 开头。</source>
        <translation>The Qianfan V2 API; the address ends in /v2 and keys start with bce-v3/.</translation>
    </message>
    <message>
        <source>阶跃星辰</source>
        <translation>StepFun</translation>
    </message>
    <message>
        <source>Key 在阶跃星辰开放平台创建。</source>
        <translation>Create the key on the StepFun open platform.</translation>
    </message>
    <message>
        <source>百川智能</source>
        <translation>Baichuan</translation>
    </message>
    <message>
        <source>Key 在百川开放平台创建。</source>
        <translation>Create the key on the Baichuan open platform.</translation>
    </message>
    <message>
        <source>小米 MiMo</source>
        <translation>Xiaomi MiMo</translation>
    </message>
    <message>
        <source>Key 在小米 MiMo 开放平台创建。</source>
        <translation>Create the key on the Xiaomi MiMo open platform.</translation>
    </message>
    <message>
        <source>OpenAI 官方</source>
        <translation>OpenAI (official)</translation>
    </message>
    <message>
        <source>国内网络通常需要代理；Key 以 sk- 开头。</source>
        <translation>Usually needs a proxy from mainland China; keys start with sk-.</translation>
    </message>
    <message>
        <source>国际</source>
        <translation>International</translation>
    </message>
    <message>
        <source>OpenRouter</source>
        <translation>OpenRouter</translation>
    </message>
    <message>
        <source>一个 Key 调用多家模型，模型名带厂商前缀；Key 以 sk-or- 开头。</source>
        <translation>One key for many vendors&apos; models; model names carry the vendor prefix; keys start with sk-or-.</translation>
    </message>
    <message>
        <source>Google Gemini（OpenAI 兼容层）</source>
        <translation>Google Gemini (OpenAI compatibility)</translation>
    </message>
    <message>
        <source>使用 Gemini 的 OpenAI 兼容层，地址以 /v1beta/openai 结尾；Key 在 AI Studio 申请。</source>
        <translation>Uses Gemini&apos;s OpenAI compatibility layer; the address ends in /v1beta/openai; get the key in AI Studio.</translation>
    </message>
    <message>
        <source>Groq</source>
        <translation>Groq</translation>
    </message>
    <message>
        <source>Key 以 gsk_ 开头，在 console.groq.com 创建。</source>
        <translation>Keys start with gsk_ and are created at console.groq.com.</translation>
    </message>
    <message>
        <source>xAI Grok</source>
        <translation>xAI Grok</translation>
    </message>
    <message>
        <source>Key 以 xai- 开头，在 console.x.ai 创建。</source>
        <translation>Keys start with xai- and are created at console.x.ai.</translation>
    </message>
    <message>
        <source>Together AI</source>
        <translation>Together AI</translation>
    </message>
    <message>
        <source>Key 在 Together 控制台的 API Keys 页面创建。</source>
        <translation>Create the key on the API Keys page of the Together console.</translation>
    </message>
    <message>
        <source>Ollama（本地）</source>
        <translation>Ollama (local)</translation>
    </message>
    <message>
        <source>本机 Ollama 默认端口 11434，无需 Key；先用 ollama pull 下载模型。</source>
        <translation>Local Ollama on port 11434 by default, no key needed; download models first with ollama pull.</translation>
    </message>
    <message>
        <source>本地 / 自建</source>
        <translation>Local / self-hosted</translation>
    </message>
    <message>
        <source>LM Studio（本地）</source>
        <translation>LM Studio (local)</translation>
    </message>
    <message>
        <source>在 LM Studio 里启动本地服务（默认端口 1234），模型名填已加载的模型。</source>
        <translation>Start the local server in LM Studio (port 1234 by default); the model name is the loaded model.</translation>
    </message>
    <message>
        <source>vLLM / 自建推理服务</source>
        <translation>vLLM / self-hosted inference</translation>
    </message>
    <message>
        <source>vLLM 默认端口 8000；自建服务填它的地址和启动时的模型名。</source>
        <translation>vLLM uses port 8000 by default; for your own service enter its address and the model name it was started with.</translation>
    </message>
    <message>
        <source>其它 OpenAI 兼容（自定义接口地址）</source>
        <translation>Other OpenAI-compatible (custom address)</translation>
    </message>
    <message>
        <source>任何 OpenAI 兼容服务：填接口地址（通常以 /v1 结尾）、Key 和模型名。</source>
        <translation>Any OpenAI-compatible service: enter the address (usually ending in /v1), the key and the model name.</translation>
    </message>
    <message>
        <source>火山方舟 Seedream 生图</source>
        <translation>Volcano Ark Seedream images</translation>
    </message>
    <message>
        <source>与火山方舟对话共用 Key。</source>
        <translation>Shares the key with Volcano Ark chat.</translation>
    </message>
    <message>
        <source>通义万相 生图</source>
        <translation>Wanx images</translation>
    </message>
    <message>
        <source>与百炼对话共用 Key。</source>
        <translation>Shares the key with Model Studio chat.</translation>
    </message>
    <message>
        <source>硅基流动 生图</source>
        <translation>SiliconFlow images</translation>
    </message>
    <message>
        <source>与硅基流动对话共用 Key。</source>
        <translation>Shares the key with SiliconFlow chat.</translation>
    </message>
    <message>
        <source>OpenAI 生图</source>
        <translation>OpenAI images</translation>
    </message>
    <message>
        <source>与 OpenAI 对话共用 Key。</source>
        <translation>Shares the key with OpenAI chat.</translation>
    </message>
    <message>
        <source>其它生图服务（自定义接口地址）</source>
        <translation>Other image service (custom address)</translation>
    </message>
    <message>
        <source>填写兼容 OpenAI 图像接口的服务地址。</source>
        <translation>Enter the address of a service compatible with the OpenAI images API.</translation>
    </message>
    <message>
        <source>火山方舟 Seedance 视频</source>
        <translation>Volcano Ark Seedance video</translation>
    </message>
    <message>
        <source>MiniMax 海螺视频</source>
        <translation>MiniMax Hailuo video</translation>
    </message>
    <message>
        <source>与 MiniMax 对话共用 Key。</source>
        <translation>Shares the key with MiniMax chat.</translation>
    </message>
    <message>
        <source>Vidu 视频</source>
        <translation>Vidu video</translation>
    </message>
    <message>
        <source>Key 在 Vidu 开放平台创建。</source>
        <translation>Create the key on the Vidu open platform.</translation>
    </message>
    <message>
        <source>硅基流动 视频</source>
        <translation>SiliconFlow video</translation>
    </message>
    <message>
        <source>智谱 CogVideoX 视频</source>
        <translation>Zhipu CogVideoX video</translation>
    </message>
    <message>
        <source>与智谱对话共用 Key。</source>
        <translation>Shares the key with Zhipu chat.</translation>
    </message>
    <message>
        <source>302.AI · MiniMax 视频</source>
        <translation>302.AI · MiniMax video</translation>
    </message>
    <message>
        <source>302.AI 中转，同一个 Key 可用多家视频模型。</source>
        <translation>302.AI relay: one key for several vendors&apos; video models.</translation>
    </message>
    <message>
        <source>302.AI · 智谱视频</source>
        <translation>302.AI · Zhipu video</translation>
    </message>
    <message>
        <source>其它视频服务（自定义接口地址）</source>
        <translation>Other video service (custom address)</translation>
    </message>
    <message>
        <source>填写视频生成服务的接口地址。</source>
        <translation>Enter the address of the video generation service.</translation>
    </message>
    <message>
        <source>火山引擎 语音合成</source>
        <translation>Volcengine speech synthesis</translation>
    </message>
    <message>
        <source>需要语音控制台的应用 appid 与 Access Token。</source>
        <translation>Needs the app&apos;s appid and Access Token from the speech console.</translation>
    </message>
    <message>
        <source>App ID</source>
        <translation>App ID</translation>
    </message>
    <message>
        <source>火山语音控制台应用 appid</source>
        <translation>App appid from the Volcengine speech console</translation>
    </message>
    <message>
        <source>Cluster（集群）</source>
        <translation>Cluster</translation>
    </message>
    <message>
        <source>默认 volcano_tts</source>
        <translation>Default volcano_tts</translation>
    </message>
    <message>
        <source>硅基流动 语音合成</source>
        <translation>SiliconFlow speech synthesis</translation>
    </message>
    <message>
        <source>OpenAI 语音合成</source>
        <translation>OpenAI speech synthesis</translation>
    </message>
    <message>
        <source>其它语音合成服务（自定义接口地址）</source>
        <translation>Other speech synthesis service (custom address)</translation>
    </message>
    <message>
        <source>填写兼容 OpenAI 语音接口的服务地址。</source>
        <translation>Enter the address of a service compatible with the OpenAI speech API.</translation>
    </message>
    <message>
        <source>打不开规范文件 %1</source>
        <translation>Cannot open the AI profile rules file %1</translation>
    </message>
    <message>
        <source>规范文件不是合法 JSON：%1（%2）</source>
        <translation>The AI profile rules file is not valid JSON: %1 (%2)</translation>
    </message>
    <message>
        <source>规范文件 %1 的 specVersion=%2，本实现只认 %3</source>
        <translation>The AI profile rules file %1 has specVersion=%2; this version reads only %3</translation>
    </message>
    <message>
        <source>规范文件缺少 presets 或 rules 数据表（目录 %1）</source>
        <translation>The AI profile rules files lack the presets or rules tables (folder %1)</translation>
    </message>
    <message>
        <source>OpenAI 兼容（自定义接口地址）</source>
        <translation>OpenAI-compatible (custom address)</translation>
    </message>
</context>
<context>
    <name>tessary::hotkeysettings</name>
    <message>
        <source>%1(%2)</source>
        <comment>an action or a tool, then its key</comment>
        <translation>%1 (%2)</translation>
    </message>
</context>
<context>
    <name>tessary::mcpproto</name>
    <message>
        <source>**注意:你正连接的是 Tessary 开发实例**(TESSARY_DEV 世界)— 行为可能与生产版有差异;若用户报怪现象,先请他们尝试切到正式安装版。</source>
        <translation>**Note: you are connected to a Tessary developer instance** (the TESSARY_DEV world) — it may behave differently from the released program; if the user reports something odd, first ask them to try the installed release.</translation>
    </message>
    <message>
        <source># Tessary MCP — 用户本机的截屏 + 标注 + 历史助手

Tessary 是用户本机的桌面截屏程序。通过这些工具,你可以替用户截屏、浏览截图历史、标注、OCR 识别文字、贴图,以及在用户允许时控制鼠标键盘。每一次调用都要经过本机的门控开关,并记入审计日志;你拿不到任何凭据(用户的 AI 服务密钥加密保存在本机)。

## 什么时候主动用工具

用户这样说时,不必等他开口要工具,直接调用:
- &quot;看看我的屏幕/桌面&quot; → `screenshot_fullscreen`
- &quot;这个窗口&quot;&quot;当前程序&quot; → `screenshot_active_window`
- &quot;屏幕的这一块&quot; → `screenshot_region`(x、y、w、h 为逻辑像素)
- &quot;刚才那张&quot;&quot;最近 N 张&quot; → 先 `list_recent_shots`,再 `get_shot`
- &quot;找之前截过的某张图&quot; → `search_shots`(按文件名和 OCR 文字搜索)
- &quot;标一下&quot;&quot;框出来&quot;&quot;加箭头&quot;&quot;打码&quot; → `annotate_image`
- &quot;图上写了什么&quot; → `get_shot_ocr_text`(没有存过文字的图,它会用本机 OCR 当场识别)
- &quot;复制一下,我要粘贴&quot; → `copy_shot_to_clipboard`
- &quot;钉在屏幕上&quot;&quot;浮在最上面&quot; → `pin_shot`
- &quot;现在开着哪些窗口&quot; → `list_visible_windows`
- &quot;截某一个窗口&quot; → `screenshot_window`(传 `hwnd` 或 `title_contains`;它从屏幕上截取窗口所在的区域,所以窗口要在屏幕上,挡在它前面的东西也会截进去)
- &quot;有几块屏幕&quot;&quot;分辨率多少&quot; → `get_screen_info`
- &quot;录一段屏幕&quot; → `recording_start`,做完操作后 `recording_stop`;以前的录屏用 `list_recordings` / `get_recording`。录屏默认关闭:第一次调用通常会被拒绝,拒绝文字里会写出开关名 `mcpAllowRecording`,把它原样转告用户,不要重试。由你发起的录屏一律没有声音,而且有时长上限(到时自动停止,录好的文件照样保存);要录声音,请用户自己在录屏页操作。

## 推荐的工作顺序

1. 不确定该截什么时,先用 `list_visible_windows` 列出窗口,问用户。
2. 有多块屏幕时,先调用 `get_screen_info` 看每块屏的位置:`screenshot_fullscreen` 不带参数,截鼠标所在的那块屏;要截别的屏,用 `screenshot_region` 传那块屏的 x、y、w、h。
3. 你截的图会带紫色 AI 角标进入用户的截图历史(除非用户在%1页关掉了这个开关)。每个 `screenshot_*` 或 `annotate_image` 的结果最后都有一段文字,写着新图的 shot id,后面的步骤直接用这个 id;开关关着时,这段文字会说明图片没有进入历史,基于 id 的工具就用不了它。
4. 标注直接用这个 id;只有想先看一眼时才用 `get_shot` 取图。
5. 删除、贴图、复制都按 id 来,绝不要用猜出来的路径。
6. 操作某个程序的界面时:做完一个动作、截图之前先 `wait_for_ui_idle`;要找按钮、标签或报错文字,用 `find_ocr_text`(它用本机 OCR 在窗口里找字,给出可以直接点的坐标),点它用 `click_ocr_text`;找不到文字时才按截图上读出的坐标用 `click`。在这台桌面上读不到其他程序的界面元素,也不能替用户打字、按键、拖动或调整窗口:需要这些时请用户自己来,长文本可以先用 `clipboard_set` 放进剪贴板让用户粘贴。
7. 想要结果可靠:操作之后用 `wait_for_change` 等界面出现变化(它会返回变化后的窗口图),或者前后各截一张,再用 `compare_screenshots` 比较。

## 失败文字的含义和对策

- 含 &quot;via AI is disabled&quot;:%1页上的某个开关关着。把文字里写的开关名告诉用户,不要重试。
- 含 &quot;Automation is not armed&quot;:鼠标键盘自动化没有有效的授权(限时授权已过期或从未授予)。请用户在%1页点%2,或打开%3;在此之前不要重试。
- 以 &quot;Refused:&quot; 开头:某项防护拒绝了这次操作。照文字说的做。
- 含 &quot;[need_gui]&quot;:Tessary 主程序没有运行。请用户先打开 Tessary(它会常驻托盘),然后重试;不要一遍又一遍地重发同一个调用。
- 含 &quot;[timeout]&quot;:Tessary 没有及时回应。稍等片刻,重试一次。
- 其他失败文字会写明下一步该怎么做,照做即可。

## 鼠标键盘自动化

`mouse_move`、`click`、`scroll` 等会真的移动鼠标、点击和滚动,风险高。它们要先过两道门:%1页上的自动化开关,以及一份限时授权(默认 5 分钟,到期须由用户续期)——除非用户自己打开了%3开关。用户随时可以在%1页撤销授权或关掉开关。做这类调用之前,先读 `cursor_position` 和 `get_screen_info`,告诉用户你要点哪里,等他回复 OK 再动手。

## 你的任务

替用户自己截图、找图、标注、复制粘贴。绝不要让用户自己去截图,也不要让用户手动去 Tessary 里翻找。</source>
        <translation># Tessary MCP — screenshots, annotation and history on the user&apos;s own computer

Tessary is the desktop screenshot program on the user&apos;s computer. With these tools you can take screenshots for the user, browse the screenshot history, annotate, read text with OCR, pin images, and, when the user allows it, control the mouse and keyboard. Every call passes the gate switches on this computer and is written to the audit log; you get no credentials (the user&apos;s AI service keys are stored encrypted on this computer).

## When to use the tools on your own

When the user says things like these, call the tool directly without waiting to be asked for it:
- &quot;look at my screen/desktop&quot; → `screenshot_fullscreen`
- &quot;this window&quot;, &quot;the current program&quot; → `screenshot_active_window`
- &quot;this part of the screen&quot; → `screenshot_region` (x, y, w, h in logical pixels)
- &quot;the one just now&quot;, &quot;the last N&quot; → first `list_recent_shots`, then `get_shot`
- &quot;find a screenshot I took earlier&quot; → `search_shots` (searches file names and OCR text)
- &quot;mark it&quot;, &quot;box it&quot;, &quot;add an arrow&quot;, &quot;blur it&quot; → `annotate_image`
- &quot;what does the picture say&quot; → `get_shot_ocr_text` (for a picture with no stored text it reads the text with the local OCR on the spot)
- &quot;copy it, I want to paste it&quot; → `copy_shot_to_clipboard`
- &quot;pin it on the screen&quot;, &quot;keep it on top&quot; → `pin_shot`
- &quot;which windows are open&quot; → `list_visible_windows`
- &quot;capture one window&quot; → `screenshot_window` (pass `hwnd` or `title_contains`; it captures the window&apos;s area from the screen, so the window must be on screen, and whatever covers it is captured too)
- &quot;how many screens&quot;, &quot;what resolution&quot; → `get_screen_info`
- &quot;record the screen&quot; → `recording_start`, then `recording_stop` when done; earlier recordings with `list_recordings` / `get_recording`. Recording is off by default: the first call is usually refused, and the refusal names the switch `mcpAllowRecording`; pass it on to the user as it is and do not retry. Recordings you start never have sound and have a length limit (they stop on their own at the limit, and the file is still saved); for sound, ask the user to record on the Record page.

## Recommended order of work

1. When unsure what to capture, first list the windows with `list_visible_windows` and ask the user.
2. With several screens, first call `get_screen_info` to see where each screen is: `screenshot_fullscreen` without arguments captures the screen the mouse is on; for another screen, pass that screen&apos;s x, y, w, h to `screenshot_region`.
3. Your screenshots enter the user&apos;s screenshot history with a purple AI badge (unless the user turned that switch off on the %1 page). The result of every `screenshot_*` or `annotate_image` ends with a text giving the new picture&apos;s shot id; use that id in the next steps. When the switch is off, that text says the picture did not enter the history, and the tools that take an id cannot use it.
4. Annotate with that id directly; fetch the picture with `get_shot` only when you want to look at it first.
5. Delete, pin and copy by id, never by a guessed path.
6. When working in a program&apos;s interface: after an action and before a screenshot, call `wait_for_ui_idle`; to find a button, a label or an error text, use `find_ocr_text` (it finds text in the window with the local OCR and gives coordinates you can click), and click it with `click_ocr_text`; only when the text cannot be found, use `click` at coordinates read from the screenshot. On this desktop the interface elements of other programs cannot be read, and you cannot type, press keys, drag or arrange windows for the user: when that is needed, ask the user to do it; a long text can be put on the clipboard with `clipboard_set` for the user to paste.
7. For reliable results: after an action, wait with `wait_for_change` until the interface changes (it returns the window&apos;s picture after the change), or take a screenshot before and after and compare them with `compare_screenshots`.

## What failure texts mean and what to do

- Contains &quot;via AI is disabled&quot;: a switch on the %1 page is off. Tell the user the switch named in the text; do not retry.
- Contains &quot;Automation is not armed&quot;: mouse and keyboard automation has no valid grant (the time-limited grant has expired or was never given). Ask the user to click %2 on the %1 page or to turn on %3; do not retry until then.
- Starts with &quot;Refused:&quot;: a safeguard refused the operation. Do what the text says.
- Contains &quot;[need_gui]&quot;: the Tessary program is not running. Ask the user to start Tessary first (it stays in the tray), then retry; do not send the same call again and again.
- Contains &quot;[timeout]&quot;: Tessary did not answer in time. Wait a moment and retry once.
- Other failure texts say what to do next; do that.

## Mouse and keyboard automation

`mouse_move`, `click`, `scroll` and the like really move the mouse, click and scroll, which is risky. They pass two gates first: the automation switch on the %1 page, and a time-limited grant (5 minutes by default; the user renews it when it runs out) — unless the user has turned on the %3 switch. The user can revoke the grant or turn the switch off on the %1 page at any time. Before such a call, read `cursor_position` and `get_screen_info`, tell the user where you are going to click, and wait for their OK before acting.

## Your task

Take screenshots, find pictures, annotate, copy and paste for the user. Never ask the user to take a screenshot themselves or to search through Tessary by hand.</translation>
    </message>
</context>
<context>
    <name>tessary::mcptools</name>
    <message>
        <source>%1 字</source>
        <comment>typed text, replaced by its length</comment>
        <translation>%1 characters</translation>
    </message>
</context>
<context>
    <name>tessary::promo</name>
    <message>
        <source>本地文字识别引擎背后的开源 OCR 库</source>
        <translation>The open-source OCR library behind the local text engine</translation>
    </message>
    <message>
        <source>Tessary 的本地识别引擎 tessary-ocr 建在 Tesseract 之上，识别全程离线。识别哪种文字取决于系统里装了哪些语言数据：Debian / Ubuntu 上简体中文是 tesseract-ocr-chi-sim，英文是 tesseract-ocr-eng。</source>
        <translation>Tessary&apos;s local engine tessary-ocr is built on Tesseract and recognizes text fully offline. Which scripts it reads depends on the language data installed on the system: on Debian / Ubuntu, simplified Chinese is tesseract-ocr-chi-sim and English is tesseract-ocr-eng.</translation>
    </message>
    <message>
        <source>可选语言</source>
        <translation>Languages available</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>离线识别</source>
        <translation>Offline recognition</translation>
    </message>
    <message>
        <source>图片不出这台电脑，不消耗 AI 额度。</source>
        <translation>Images never leave this computer and use no AI quota.</translation>
    </message>
    <message>
        <source>按需装语言</source>
        <translation>Languages on demand</translation>
    </message>
    <message>
        <source>用系统的包管理器装对应的语言数据包即可。</source>
        <translation>Install the matching language data package with the system&apos;s package manager.</translation>
    </message>
    <message>
        <source>复制安装命令</source>
        <translation>Copy install command</translation>
    </message>
    <message>
        <source>可选的高质量 GIF 编码器</source>
        <translation>Optional high-quality GIF encoder</translation>
    </message>
    <message>
        <source>装了 gifski，录屏导出 GIF 时 Tessary 会调用它编码，调色板更细、色带更少；没装就用程序自带的 GIF 编码器。它是独立程序（AGPL-3.0），Tessary 只在导出时启动它，不与它链接，也不随本软件分发。</source>
        <translation>With gifski installed, Tessary encodes GIF recordings with it — finer palettes, less banding; without it the built-in GIF encoder is used. It is a separate program (AGPL-3.0); Tessary only starts it when exporting, never links it and does not distribute it.</translation>
    </message>
    <message>
        <source>更好的调色板</source>
        <translation>Better palettes</translation>
    </message>
    <message>
        <source>逐帧挑选颜色，渐变和截图里的文字更干净。</source>
        <translation>Picks colours per frame, so gradients and text in captures come out cleaner.</translation>
    </message>
    <message>
        <source>装上就生效</source>
        <translation>Works once installed</translation>
    </message>
    <message>
        <source>Tessary 在 PATH 里找到 gifski 就用它，不用另外设置。</source>
        <translation>Tessary uses gifski as soon as it finds it on PATH; nothing else to set up.</translation>
    </message>
    <message>
        <source>%1 已复制到剪贴板</source>
        <translation>%1 copied to clipboard</translation>
    </message>
    <message>
        <source>下载页</source>
        <translation>Downloads</translation>
    </message>
    <message>
        <source>推荐应用</source>
        <translation>Recommended apps</translation>
    </message>
    <message>
        <source>许可证</source>
        <translation>License</translation>
    </message>
</context>
<context>
    <name>tessary::promo::PromoDetailDialog</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>访问主页</source>
        <translation>Visit home page</translation>
    </message>
</context>
<context>
    <name>tessary::ui::Kbd</name>
    <message>
        <source>全局快捷键 %1 在这个桌面上不可用</source>
        <translation>The global hotkey %1 is not available on this desktop</translation>
    </message>
    <message>
        <source>全局快捷键 %1 在这个桌面上不可用 —— %2</source>
        <translation>The global hotkey %1 is not available on this desktop — %2 instead</translation>
    </message>
</context>
<context>
    <name>tessary::ui::TitleBar</name>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>还原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>应用图标</source>
        <translation>Application icon</translation>
    </message>
</context>
</TS>
