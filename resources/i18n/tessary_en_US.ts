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
</TS>
