<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Messages</name>
    <message>
        <source>FTP Username %1 is already in use.</source>
        <translation>Der FTP-Benutzername %1 wird bereits verwendet.</translation>
    </message>
    <message>
        <source>User %1 is assigned an invalid line number.
Line numbers are between 1 and 8.
If the target device is not an Ixta, change the Recorder type in the groupbox on the left.</source>
        <translation>Dem Benutzer %1 ist eine ungültige Leitungsnummer zugewiesen.
Leitungsnummern liegen zwischen 1 und 8.
Wenn das Zielgerät kein Ixta ist, ändern Sie den Rekordertyp im Gruppenfeld links.</translation>
    </message>
    <message>
        <source>Do you want to delete the entry for %1?</source>
        <translation>Möchten Sie den Eintrag für %1 löschen?</translation>
    </message>
    <message>
        <source>Do you want to delete the number %1 from the list?</source>
        <translation>Möchten Sie die Nummer %1 aus der Liste löschen?</translation>
    </message>
    <message>
        <source>All FTP account entries will be deleted.</source>
        <translation>Alle FTP-Konten werden gelöscht.</translation>
    </message>
    <message>
        <source>The number list will be cleared.</source>
        <translation>Die Nummernliste wird geleert.</translation>
    </message>
    <message>
        <source>Some data has changed. Do you want to upload it to the Sonvault?</source>
        <translation>Es wurden Daten geändert. Möchten Sie sie zum Sonvault hochladen?</translation>
    </message>
</context>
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
    <name>TFormFTPAccount</name>
    <message>
        <source>FTP Username :</source>
        <translation>FTP-Benutzername :</translation>
    </message>
    <message>
        <source>FTP Password :</source>
        <translation>FTP-Passwort :</translation>
    </message>
    <message>
        <source>Number :</source>
        <translation>Nummer :</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Line :</source>
        <translation>Leitung :</translation>
    </message>
    <message>
        <source>Telephone number :</source>
        <translation>Telefonnummer :</translation>
    </message>
    <message>
        <source>New FTP User</source>
        <translation>Neuer FTP-Benutzer</translation>
    </message>
    <message>
        <source>Edit FTP User</source>
        <translation>FTP-Benutzer bearbeiten</translation>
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
    <message>
        <source>Closing</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>The changes could not be written to the local copy in %1.
Keep Pellaro open so that you can correct the problem and save again?
No closes Pellaro and the changes are lost.</source>
        <translation>Die Änderungen konnten nicht in die lokale Kopie in %1 geschrieben werden.
Pellaro geöffnet lassen, um das Problem zu beheben und erneut zu speichern?
Nein beendet Pellaro, und die Änderungen gehen verloren.</translation>
    </message>
    <message>
        <source>The recording cannot start: the sound input "%1" is not available or does not record 8000 Hz 16-bit mono sound.</source>
        <translation>Die Aufnahme kann nicht beginnen: Der Toneingang „%1“ ist nicht verfügbar oder nimmt nicht mit 8000 Hz, 16 Bit, mono auf.</translation>
    </message>
    <message>
        <source>The recording stopped: %1 could not be written (%2).
The notification message was not changed.</source>
        <translation>Die Aufnahme wurde beendet: %1 konnte nicht geschrieben werden (%2).
Die Ansage wurde nicht geändert.</translation>
    </message>
    <message>
        <source>The recording could not be stored as the notification message.
</source>
        <translation>Die Aufnahme konnte nicht als Ansage gespeichert werden.
</translation>
    </message>
    <message>
        <source>Delete the audio message?</source>
        <translation>Die Ansage löschen?</translation>
    </message>
    <message>
        <source>Input %1</source>
        <translation>Eingang %1</translation>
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
