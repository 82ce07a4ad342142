<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>Environment</name>
    <message>
        <source>Save Debugging Data</source>
        <translation>Сохранить отладочные данные</translation>
    </message>
    <message>
        <source>ZIP files (*.zip)</source>
        <translation>ZIP-файлы (*.zip)</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>Показать в файловом менеджере</translation>
    </message>
    <message>
        <source>Debugging data saved to:&lt;br&gt;%1&lt;br&gt;%2</source>
        <translation>Отладочные данные сохранены в:&lt;br&gt;%1&lt;br&gt;%2</translation>
    </message>
    <message>
        <source>Failed to create the zip file.</source>
        <translation>Не удалось создать zip-файл.</translation>
    </message>
    <message>
        <source>Debugging Data</source>
        <translation>Отладочные данные</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Imported Presets</source>
        <translation>Импортированные пресеты</translation>
    </message>
</context>
</TS>
