<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Environment</name>
    <message>
        <source>Save Debugging Data</source>
        <translation>Enregistrer les données de débogage</translation>
    </message>
    <message>
        <source>ZIP files (*.zip)</source>
        <translation>Fichiers ZIP (*.zip)</translation>
    </message>
    <message>
        <source>Show in Finder</source>
        <translation>Afficher dans le gestionnaire de fichiers</translation>
    </message>
    <message>
        <source>Debugging data saved to:&lt;br&gt;%1&lt;br&gt;%2</source>
        <translation>Données de débogage enregistrées dans :&lt;br&gt;%1&lt;br&gt;%2</translation>
    </message>
    <message>
        <source>Failed to create the zip file.</source>
        <translation>Impossible de créer le fichier zip.</translation>
    </message>
    <message>
        <source>Debugging Data</source>
        <translation>Données de débogage</translation>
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
        <translation>Préréglages importés</translation>
    </message>
</context>
</TS>
