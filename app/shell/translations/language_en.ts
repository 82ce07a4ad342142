<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Environment</name>
    <message>
        <source>Save Debugging Data</source>
        <translation>Save Debugging Data</translation>
    </message>
    <message>
        <source>ZIP files (*.zip)</source>
        <translation>ZIP files (*.zip)</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>Show in Finder</translation>
    </message>
    <message>
        <source>Debugging data saved to:&lt;br&gt;%1&lt;br&gt;%2</source>
        <translation>Debugging data saved to:&lt;br&gt;%1&lt;br&gt;%2</translation>
    </message>
    <message>
        <source>Failed to create the zip file.</source>
        <translation>Failed to create the zip file.</translation>
    </message>
    <message>
        <source>Debugging Data</source>
        <translation>Debugging Data</translation>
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
        <translation>Imported Presets</translation>
    </message>
</context>
</TS>
