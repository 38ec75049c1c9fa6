<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TAboutBox</name>
    <message>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Configuration tool for the Sonvault call recorders.&lt;br&gt;Copyright &amp;copy; %1. All rights reserved.&lt;br&gt;&lt;br&gt;Support: &lt;a href="mailto:support@%2"&gt;support@%2&lt;/a&gt;&lt;br&gt;Web: &lt;a href="https://www.%2/"&gt;www.%2&lt;/a&gt;</source>
        <translation>Konfigurationsprogramm für die Sonvault-Gesprächsrekorder.&lt;br&gt;Copyright &amp;copy; %1. Alle Rechte vorbehalten.&lt;br&gt;&lt;br&gt;Support: &lt;a href="mailto:support@%2"&gt;support@%2&lt;/a&gt;&lt;br&gt;Web: &lt;a href="https://www.%2/"&gt;www.%2&lt;/a&gt;</translation>
    </message>
</context>
<context>
    <name>TFormProgress</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
</context>
<context>
    <name>TFormServerSetup</name>
    <message>
        <source>FTP accounts</source>
        <translation>FTP-Konten</translation>
    </message>
    <message>
        <source>Notification message</source>
        <translation>Ansage</translation>
    </message>
    <message>
        <source>Black / White List</source>
        <translation>Black- / Whitelist</translation>
    </message>
    <message>
        <source>Default Audio Device</source>
        <translation>Standard-Audiogerät</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Browse to the archive directory</source>
        <translation>Archivordner öffnen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete all FTP accounts</source>
        <translation>Alle FTP-Konten löschen</translation>
    </message>
    <message>
        <source>Delete all items in number list</source>
        <translation>Alle Einträge der Nummernliste löschen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>Check &amp;Update</source>
        <translation>Nach &amp;Update suchen</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>Load / Save:</source>
        <translation>Laden / Speichern:</translation>
    </message>
    <message>
        <source>&amp;Load from Sonvault</source>
        <translation>Vom Sonvault &amp;laden</translation>
    </message>
    <message>
        <source>&amp;Save to Sonvault</source>
        <translation>An Sonvault &amp;senden</translation>
    </message>
    <message>
        <source>Edit user list:</source>
        <translation>Benutzer bearbeiten:</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Recorder type</source>
        <translation>Rekordertyp</translation>
    </message>
    <message>
        <source>Ixta</source>
        <translation>Ixta</translation>
    </message>
    <message>
        <source>Other devices</source>
        <translation>Andere Geräte</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Message:</source>
        <translation>Ansage:</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Duration:</source>
        <translation>Dauer:</translation>
    </message>
    <message>
        <source>Playback:</source>
        <translation>Wiedergabe:</translation>
    </message>
    <message>
        <source>Audio recording format</source>
        <translation>Aufnahmeformat</translation>
    </message>
    <message>
        <source>a-Law (other countries)</source>
        <translation>A-Law (andere Länder)</translation>
    </message>
    <message>
        <source>mu-Law (U.S.A.)</source>
        <translation>µ-Law (USA)</translation>
    </message>
    <message>
        <source>Edit number list:</source>
        <translation>Liste bearbeiten:</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Number list</source>
        <translation>Nummernliste</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Black list</source>
        <translation>Blacklist</translation>
    </message>
    <message>
        <source>White list</source>
        <translation>Whitelist</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Leitung</translation>
    </message>
    <message>
        <source>Telephone number</source>
        <translation>Telefonnummer</translation>
    </message>
</context>
<context>
    <name>TFormUpdater</name>
    <message>
        <source>This Pellaro was installed by the package manager. Update it through the package manager.</source>
        <translation>Dieses Pellaro wurde mit der Paketverwaltung installiert. Aktualisieren Sie es über die Paketverwaltung.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Configures Sonvault telephone-call recorders.</source>
        <translation>Konfiguriert Sonvault-Gesprächsrekorder.</translation>
    </message>
    <message>
        <source>The recorder's address for this run.</source>
        <translation>Die Adresse des Rekorders für diesen Lauf.</translation>
    </message>
    <message>
        <source>Write a picture of the main window to FILE and end.</source>
        <translation>Ein Bild des Hauptfensters in DATEI schreiben und beenden.</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>DATEI</translation>
    </message>
</context>
</TS>
