<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>tessary::Application</name>
    <message>
        <source>截图</source>
        <translation>Screenshot</translation>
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
    <name>QObject</name>
    <message>
        <source>（无内容）</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>%1×%2 · 左键打开目录 / 右键编辑</source>
        <translation>%1×%2 · left-click to open the folder / right-click to edit</translation>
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
        <source>将在 %1 秒后开始截图</source>
        <translation>Capture will start in %1 second(s)</translation>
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
</context>
<context>
    <name>tessary::TrayService</name>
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
        <translation>Keyboard cheatsheet</translation>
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
        <source>提权后，F6 等全局快捷键在以管理员运行的窗口（某些 IDE/终端等）上也能生效</source>
        <translation>When elevated, global shortcuts such as F6 also work over windows that run as administrator (some IDEs and terminals)</translation>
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
        <source>自定义...</source>
        <translation>Custom...</translation>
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
        <translation>Update manifest missing "version" field</translation>
    </message>
    <message>
        <source>无法写入临时文件：%1</source>
        <translation>Cannot write temporary file: %1</translation>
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
</context>
<context>
    <name>tessary::HotkeyService</name>
    <message>
        <source>Tessary · 全局快捷键不可用</source>
        <translation>Tessary · Global shortcuts unavailable</translation>
    </message>
    <message>
        <source>这个桌面平台暂不支持全局快捷键，以下快捷键不会生效，请从托盘菜单使用这些功能：
%1</source>
        <translation>Global shortcuts are not supported on this desktop platform yet. These shortcuts will not work; use the tray menu for these actions instead:
%1</translation>
    </message>
    <message>
        <source>这些快捷键没能注册</source>
        <translation>These shortcuts could not be registered</translation>
    </message>
    <message>
        <source> — 这个桌面平台暂不支持全局快捷键</source>
        <translation> — global shortcuts are not supported on this desktop platform yet</translation>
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
    <message>
        <source>已录 %1 帧</source>
        <translation>%1 frames recorded</translation>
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
    <name>tessary::FloatingToolbar</name>
    <message>
        <source>矩形 (R)</source>
        <translation>Rectangle (R)</translation>
    </message>
    <message>
        <source>椭圆 (O)</source>
        <translation>Ellipse (O)</translation>
    </message>
    <message>
        <source>箭头 (A)</source>
        <translation>Arrow (A)</translation>
    </message>
    <message>
        <source>直线 (L)</source>
        <translation>Line (L)</translation>
    </message>
    <message>
        <source>画笔 (P)</source>
        <translation>Brush (P)</translation>
    </message>
    <message>
        <source>文字 (T)</source>
        <translation>Text (T)</translation>
    </message>
    <message>
        <source>马赛克 (M)</source>
        <translation>Mosaic (M)</translation>
    </message>
    <message>
        <source>模糊 (B)</source>
        <translation>Blur (B)</translation>
    </message>
    <message>
        <source>计数 (N)</source>
        <translation>Counter (N)</translation>
    </message>
    <message>
        <source>图章 (K)</source>
        <translation>Stamp (K)</translation>
    </message>
    <message>
        <source>高亮笔 (H)</source>
        <translation>Highlighter (H)</translation>
    </message>
    <message>
        <source>标注框 (G)</source>
        <translation>Callout (G)</translation>
    </message>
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
        <source>钉桌面 (F7)</source>
        <translation>Pin to desktop (F7)</translation>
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
</context>
</TS>
