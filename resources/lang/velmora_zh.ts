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
<context>
    <name>VeLicenseSheet</name>
    <message>
        <source>license text</source>
        <translation>&lt;h3&gt;Velmora user agreement&lt;/h3&gt;
&lt;p&gt;Velmora is provided to help you study. By using it you agree to these terms.&lt;/p&gt;
&lt;p&gt;&lt;b&gt;1. Your account.&lt;/b&gt; Keep your password to yourself. You are responsible for what is done with your account.&lt;/p&gt;
&lt;p&gt;&lt;b&gt;2. Your data.&lt;/b&gt; Your study records are kept in a database on this computer and, when you are signed in, synchronised with the Velmora server so that you can continue on another computer. They are not sold or shown to others.&lt;/p&gt;
&lt;p&gt;&lt;b&gt;3. Content.&lt;/b&gt; Books and knowledge bases belong to their authors and publishers. You may use them for your own study; you may not copy or redistribute them.&lt;/p&gt;
&lt;p&gt;&lt;b&gt;4. Updates.&lt;/b&gt; The program may offer updates. An update is installed only when you agree to it.&lt;/p&gt;
&lt;p&gt;&lt;b&gt;5. No warranty.&lt;/b&gt; The program is provided as it is, without any warranty. The makers are not liable for any loss that comes from using it.&lt;/p&gt;
&lt;p&gt;&lt;b&gt;6. Changes.&lt;/b&gt; These terms may change with a new version of the program; the version you use shows the terms that apply.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>settingSheet</name>
    <message>
        <source>label_8</source>
        <translation>Copyright (C) the Velmora team. All rights reserved.</translation>
    </message>
</context>
<context>
    <name>VeUserinfoStat</name>
    <message>
        <source>hours</source>
        <translation>小时</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>分钟</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>none</source>
        <translation>无</translation>
    </message>
    <message>
        <source>less than our hour.</source>
        <translation>不到一小时</translation>
    </message>
</context>
<context>
    <name>Form</name>
    <message>
        <source>我的级别：</source>
        <translation>我的级别：</translation>
    </message>
    <message>
        <source>今天学习：</source>
        <translation>今天学习：</translation>
    </message>
    <message>
        <source>累计：</source>
        <translation>累计：</translation>
    </message>
    <message>
        <source>已学数量：</source>
        <translation>已学数量：</translation>
    </message>
    <message>
        <source>完成数量：</source>
        <translation>完成数量：</translation>
    </message>
</context>
<context>
    <name>veusertasksfm</name>
    <message>
        <source>你还没有开始学习</source>
        <translation>你还没有开始学习</translation>
    </message>
    <message>
        <source>复习</source>
        <translation>复习</translation>
    </message>
</context>
<context>
    <name>userbasicfm</name>
    <message>
        <source>头像</source>
        <translation>头像</translation>
    </message>
    <message>
        <source>普通会员</source>
        <translation>普通会员</translation>
    </message>
</context>
</TS>
