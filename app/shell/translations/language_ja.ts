<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>Environment</name>
    <message>
        <source>Save Debugging Data</source>
        <translation>デバッグデータを保存</translation>
    </message>
    <message>
        <source>ZIP files (*.zip)</source>
        <translation>ZIP ファイル (*.zip)</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>ファイルマネージャーで表示</translation>
    </message>
    <message>
        <source>Debugging data saved to:&lt;br&gt;%1&lt;br&gt;%2</source>
        <translation>デバッグデータの保存先:&lt;br&gt;%1&lt;br&gt;%2</translation>
    </message>
    <message>
        <source>Failed to create the zip file.</source>
        <translation>zip ファイルを作成できませんでした。</translation>
    </message>
    <message>
        <source>Debugging Data</source>
        <translation>デバッグデータ</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Imported Presets</source>
        <translation>読み込んだプリセット</translation>
    </message>
</context>
</TS>
