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
</TS>
