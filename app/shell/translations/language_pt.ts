<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt" sourcelanguage="en">
<context>
    <name>Environment</name>
    <message>
        <source>Save Debugging Data</source>
        <translation>Salvar dados de depuração</translation>
    </message>
    <message>
        <source>ZIP files (*.zip)</source>
        <translation>Arquivos ZIP (*.zip)</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>Mostrar no gerenciador de arquivos</translation>
    </message>
    <message>
        <source>Debugging data saved to:&lt;br&gt;%1&lt;br&gt;%2</source>
        <translation>Dados de depuração salvos em:&lt;br&gt;%1&lt;br&gt;%2</translation>
    </message>
    <message>
        <source>Failed to create the zip file.</source>
        <translation>Não foi possível criar o arquivo zip.</translation>
    </message>
    <message>
        <source>Debugging Data</source>
        <translation>Dados de depuração</translation>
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
        <translation>Predefinições importadas</translation>
    </message>
</context>
</TS>
