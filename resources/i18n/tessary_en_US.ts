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
</TS>
