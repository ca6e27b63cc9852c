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
</TS>
