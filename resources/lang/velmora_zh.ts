<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh">
<context>
    <name>VeVisitorAlertDialog</name>
    <message>
        <source>Visitor Mode: tips1</source>
        <translation>As a visitor you can study every book, but what you learn stays on this computer and is cleared the next time you visit.</translation>
    </message>
    <message>
        <source>Visitor Mode: tips2</source>
        <translation>Register a free account to keep your progress and synchronise it with the server.</translation>
    </message>
</context>
</TS>
