<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Audio</name>
    <message>
        <source>the sound could not be encoded</source>
        <translation>der Ton konnte nicht kodiert werden</translation>
    </message>
    <message>
        <source>Error opening/creating WaveFile -&gt; %1(+%2)</source>
        <translation>Fehler beim Öffnen/Anlegen der WAV-Datei -&gt; %1(+%2)</translation>
    </message>
    <message>
        <source>Error %1</source>
        <translation>Fehler %1</translation>
    </message>
    <message>
        <source>%1 has no format chunk.</source>
        <translation>%1 hat keinen Format-Chunk.</translation>
    </message>
    <message>
        <source>%1 has a damaged format chunk.</source>
        <translation>%1 hat einen beschädigten Format-Chunk.</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 ist nicht vorhanden</translation>
    </message>
    <message>
        <source>%1 has no data chunk.</source>
        <translation>%1 hat keinen Daten-Chunk.</translation>
    </message>
    <message>
        <source>Error buffer size %1</source>
        <translation>Fehler: Puffergröße %1</translation>
    </message>
    <message>
        <source>Error acmStreamOpen (pre)
Result =  %1</source>
        <translation>Fehler bei acmStreamOpen (pre)
Ergebnis =  %1</translation>
    </message>
    <message>
        <source>Error acmStreamSize
Result =  %1
InBufferSize = %2</source>
        <translation>Fehler bei acmStreamSize
Ergebnis =  %1
InBufferSize = %2</translation>
    </message>
    <message>
        <source>Error acmStreamOpen
Result =  %1</source>
        <translation>Fehler bei acmStreamOpen
Ergebnis =  %1</translation>
    </message>
    <message>
        <source>Error acmStreamSize (Src)
Result =  %1
InBufferSize = %2</source>
        <translation>Fehler bei acmStreamSize (Src)
Ergebnis =  %1
InBufferSize = %2</translation>
    </message>
    <message>
        <source>Error acmStreamSize (Dst)
Result =  %1
InBufferSize = %2
OutBufferSize = %3</source>
        <translation>Fehler bei acmStreamSize (Dst)
Ergebnis =  %1
InBufferSize = %2
OutBufferSize = %3</translation>
    </message>
    <message>
        <source>Error Prepare Header (pre) 
Result =  %1
InBufferSize = %2
OutBufferSize = %3</source>
        <translation>Fehler bei Prepare Header (pre) 
Ergebnis =  %1
InBufferSize = %2
OutBufferSize = %3</translation>
    </message>
    <message>
        <source>Error Prepare Header
Result =  %1
InBufferSize = %2
OutBufferSize = %3</source>
        <translation>Fehler bei Prepare Header
Ergebnis =  %1
InBufferSize = %2
OutBufferSize = %3</translation>
    </message>
    <message>
        <source>OpenACM Failed</source>
        <translation>OpenACM fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed Open prWaveOut
Device %1</source>
        <translation>prWaveOut konnte nicht geöffnet werden
Gerät %1</translation>
    </message>
    <message>
        <source>Error StreamConvert %1</source>
        <translation>Fehler bei StreamConvert %1</translation>
    </message>
    <message>
        <source>Error prWaveOut-&gt;Queue(pbOutBuf) 0x%1 0x%2</source>
        <translation>Fehler bei prWaveOut-&gt;Queue(pbOutBuf) 0x%1 0x%2</translation>
    </message>
    <message>
        <source>Cannot read the audio file %1: %2</source>
        <translation>Die Audiodatei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Unsupported audio file %1: no channels or no sample rate</source>
        <translation>Nicht unterstützte Audiodatei %1: keine Kanäle oder keine Abtastrate</translation>
    </message>
    <message>
        <source>%1 has a sample rate of %2 Hz; a message is made from sources of %3 Hz or more</source>
        <translation>%1 hat eine Abtastrate von %2 Hz; eine Ansage entsteht aus Quellen mit %3 Hz oder mehr</translation>
    </message>
    <message>
        <source>%1 would make a message of %2 seconds, longer than %3 minutes</source>
        <translation>%1 ergäbe eine Ansage von %2 Sekunden, länger als %3 Minuten</translation>
    </message>
    <message>
        <source>Cannot resample %1 from %2 Hz: %3</source>
        <translation>Die Abtastrate von %1 kann nicht von %2 Hz umgerechnet werden: %3</translation>
    </message>
    <message>
        <source>no resampler</source>
        <translation>kein Resampler</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 would make a message longer than %2 minutes</source>
        <translation>%1 ergäbe eine Ansage, die länger als %2 Minuten ist</translation>
    </message>
    <message>
        <source>Cannot encode %1 into %2</source>
        <translation>%1 kann nicht nach %2 kodiert werden</translation>
    </message>
    <message>
        <source>%1 is damaged: it holds %2 of %3 seconds</source>
        <translation>%1 ist beschädigt: Die Datei enthält nur %2 von %3 Sekunden</translation>
    </message>
    <message>
        <source>The audio file %1 holds no sound</source>
        <translation>Die Audiodatei %1 enthält keinen Ton</translation>
    </message>
    <message>
        <source>Cannot replace %1</source>
        <translation>%1 kann nicht ersetzt werden</translation>
    </message>
    <message>
        <source>No driver present</source>
        <translation>Kein Treiber vorhanden</translation>
    </message>
    <message>
        <source>Unable to allocate or lock memory</source>
        <translation>Speicher kann nicht belegt oder gesperrt werden</translation>
    </message>
    <message>
        <source>Error??</source>
        <translation>Fehler??</translation>
    </message>
    <message>
        <source>AudioIn auto-start</source>
        <translation>AudioIn-Autostart</translation>
    </message>
    <message>
        <source>Error opening stream (22050-8000)</source>
        <translation>Fehler beim Öffnen des Datenstroms (22050-8000)</translation>
    </message>
    <message>
        <source>Error opening stream (22050-8000) Result = %1</source>
        <translation>Fehler beim Öffnen des Datenstroms (22050-8000) Ergebnis = %1</translation>
    </message>
    <message>
        <source>Error opening stream rResult = %1</source>
        <translation>Fehler beim Öffnen des Datenstroms, Ergebnis = %1</translation>
    </message>
    <message>
        <source>Error Prepare Header rResult = %1</source>
        <translation>Fehler bei Prepare Header, Ergebnis = %1</translation>
    </message>
    <message>
        <source>Error opening/creating WaveFile -&gt; %1</source>
        <translation>Fehler beim Öffnen/Anlegen der WAV-Datei -&gt; %1</translation>
    </message>
    <message>
        <source>[TConverter::InitPlay]Error opening/creating WaveFile -&gt; %1</source>
        <translation>[TConverter::InitPlay]Fehler beim Öffnen/Anlegen der WAV-Datei -&gt; %1</translation>
    </message>
    <message>
        <source>TConverter::InitPlay]Error opening stream(2)</source>
        <translation>TConverter::InitPlay]Fehler beim Öffnen des Datenstroms(2)</translation>
    </message>
    <message>
        <source>File Length %1</source>
        <translation>Dateilänge %1</translation>
    </message>
    <message>
        <source>The command was carried out.</source>
        <translation>Der Befehl wurde ausgeführt.</translation>
    </message>
    <message>
        <source>Undefined external error.</source>
        <translation>Nicht definierter externer Fehler.</translation>
    </message>
    <message>
        <source>The device number is out of range: no such sound device.</source>
        <translation>Die Gerätenummer liegt außerhalb des gültigen Bereichs: Dieses Audiogerät gibt es nicht.</translation>
    </message>
    <message>
        <source>The driver failed to enable.</source>
        <translation>Der Treiber konnte nicht aktiviert werden.</translation>
    </message>
    <message>
        <source>The sound device is already in use by another program.</source>
        <translation>Das Audiogerät wird bereits von einem anderen Programm verwendet.</translation>
    </message>
    <message>
        <source>The device handle is invalid.</source>
        <translation>Das Geräte-Handle ist ungültig.</translation>
    </message>
    <message>
        <source>No sound driver is present.</source>
        <translation>Es ist kein Audiotreiber vorhanden.</translation>
    </message>
    <message>
        <source>Out of memory.</source>
        <translation>Nicht genügend Speicher.</translation>
    </message>
    <message>
        <source>The function is not supported.</source>
        <translation>Die Funktion wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The error number is out of range.</source>
        <translation>Die Fehlernummer liegt außerhalb des gültigen Bereichs.</translation>
    </message>
    <message>
        <source>An invalid flag was passed.</source>
        <translation>Es wurde ein ungültiges Flag übergeben.</translation>
    </message>
    <message>
        <source>An invalid parameter was passed.</source>
        <translation>Es wurde ein ungültiger Parameter übergeben.</translation>
    </message>
    <message>
        <source>The audio format is not supported by the device.</source>
        <translation>Das Audioformat wird vom Gerät nicht unterstützt.</translation>
    </message>
    <message>
        <source>Buffers are still queued on the device.</source>
        <translation>Auf dem Gerät stehen noch Puffer in der Warteschlange.</translation>
    </message>
    <message>
        <source>The buffer was not prepared.</source>
        <translation>Der Puffer wurde nicht vorbereitet.</translation>
    </message>
    <message>
        <source>Undefined error : %1</source>
        <translation>Nicht definierter Fehler : %1</translation>
    </message>
    <message>
        <source>waveOutOpen Error -&gt; %1
iIndex -&gt; %2
%3</source>
        <translation>waveOutOpen-Fehler -&gt; %1
iIndex -&gt; %2
%3</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>The recorder&apos;s address.</source>
        <translation>Die Adresse des Rekorders.</translation>
    </message>
    <message>
        <source>The recorder&apos;s FTP port (default 21).</source>
        <translation>Der FTP-Port des Rekorders (Vorgabe 21).</translation>
    </message>
    <message>
        <source>The FTP user name.</source>
        <translation>Der FTP-Benutzername.</translation>
    </message>
    <message>
        <source>Read the FTP password from the first line of F (&quot;-&quot;: standard input); default: the environment variable PELLARO_PASSWORD.</source>
        <translation>Das FTP-Passwort aus der ersten Zeile von F lesen (&quot;-&quot;: Standardeingabe); Vorgabe: die Umgebungsvariable PELLARO_PASSWORD.</translation>
    </message>
    <message>
        <source>the password is never taken from the command line; use --password-file F or the environment variable PELLARO_PASSWORD</source>
        <translation>das Passwort wird nie von der Befehlszeile übernommen; verwenden Sie --password-file F oder die Umgebungsvariable PELLARO_PASSWORD</translation>
    </message>
    <message>
        <source>--host and --user are required</source>
        <translation>--host und --user sind erforderlich</translation>
    </message>
    <message>
        <source>--port needs a number from 1 to 65535</source>
        <translation>--port erwartet eine Zahl von 1 bis 65535</translation>
    </message>
    <message>
        <source>no password: give --password-file F or set PELLARO_PASSWORD</source>
        <translation>kein Passwort: Geben Sie --password-file F an oder setzen Sie PELLARO_PASSWORD</translation>
    </message>
    <message>
        <source>Read the account&apos;s password from the first line of F (&quot;-&quot;: standard input).</source>
        <translation>Das Passwort des Kontos aus der ersten Zeile von F lesen (&quot;-&quot;: Standardeingabe).</translation>
    </message>
    <message>
        <source>The telephone number (recorders other than the Ixta).</source>
        <translation>Die Telefonnummer (Rekorder außer dem Ixta).</translation>
    </message>
    <message>
        <source>The line, 1 to 8 (Ixta; default 4 as in the window).</source>
        <translation>Die Leitung, 1 bis 8 (Ixta; Vorgabe 4 wie im Fenster).</translation>
    </message>
    <message>
        <source>The new user name.</source>
        <translation>Der neue Benutzername.</translation>
    </message>
    <message>
        <source>the accounts</source>
        <translation>die Konten</translation>
    </message>
    <message>
        <source>a password is never taken from the command line; use --password-file F</source>
        <translation>ein Passwort wird nie von der Befehlszeile übernommen; verwenden Sie --password-file F</translation>
    </message>
    <message>
        <source>The recorder type is Ixta: an account has a line (--line 1 to 8), not a telephone number.</source>
        <translation>Der Rekordertyp ist Ixta: Ein Konto hat eine Leitung (--line 1 bis 8), keine Telefonnummer.</translation>
    </message>
    <message>
        <source>The recorder type is Other devices: an account has a telephone number (--number N), not a line.</source>
        <translation>Der Rekordertyp ist „Andere Geräte“: Ein Konto hat eine Telefonnummer (--number N), keine Leitung.</translation>
    </message>
    <message>
        <source>The telephone number holds a character the recorder&apos;s 8-bit text cannot hold.</source>
        <translation>Die Telefonnummer enthält ein Zeichen, das der 8-Bit-Text des Rekorders nicht aufnehmen kann.</translation>
    </message>
    <message>
        <source>The FTP Username holds a character the recorder&apos;s 8-bit text cannot hold.</source>
        <translation>Der FTP-Benutzername enthält ein Zeichen, das der 8-Bit-Text des Rekorders nicht aufnehmen kann.</translation>
    </message>
    <message>
        <source>The FTP Username &quot;%1&quot; holds a space; user names have none.</source>
        <translation>Der FTP-Benutzername „%1“ enthält ein Leerzeichen; Benutzernamen haben keine.</translation>
    </message>
    <message>
        <source>There is no FTP account %1.</source>
        <translation>Es gibt kein FTP-Konto %1.</translation>
    </message>
    <message>
        <source>list the FTP accounts (name and line or telephone number)</source>
        <translation>die FTP-Konten auflisten (Name und Leitung oder Telefonnummer)</translation>
    </message>
    <message>
        <source>add an FTP account as the window&apos;s account editor does (name upper-cased)</source>
        <translation>ein FTP-Konto anlegen wie der Konteneditor des Fensters (Name in Großbuchstaben)</translation>
    </message>
    <message>
        <source>change an FTP account as the window&apos;s account editor does</source>
        <translation>ein FTP-Konto ändern wie der Konteneditor des Fensters</translation>
    </message>
    <message>
        <source>delete an FTP account</source>
        <translation>ein FTP-Konto löschen</translation>
    </message>
    <message>
        <source>Cannot create a folder in %1. %2</source>
        <translation>In %1 kann kein Ordner angelegt werden. %2</translation>
    </message>
    <message>
        <source>The configuration could not be read completely from the Sonvault.</source>
        <translation>Die Konfiguration konnte nicht vollständig vom Sonvault gelesen werden.</translation>
    </message>
    <message>
        <source>the differences</source>
        <translation>die Unterschiede</translation>
    </message>
    <message>
        <source>print what a save would change on the recorder (accounts, numbers, list mode, message); exit 0 when nothing, 1 when something, 2 on trouble</source>
        <translation>ausgeben, was ein Senden auf dem Rekorder ändern würde (Konten, Nummern, Listenmodus, Ansage); Exit-Status 0 bei nichts, 1 bei Änderungen, 2 bei Problemen</translation>
    </message>
    <message>
        <source>Cannot read standard input. %1</source>
        <translation>Die Standardeingabe kann nicht gelesen werden. %1</translation>
    </message>
    <message>
        <source>%1: %2. Nothing was changed.</source>
        <translation>%1: %2. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>write the whole local configuration, passwords and message included, as one JSON document to FILE (default, or &quot;-&quot;: standard output)</source>
        <translation>die gesamte lokale Konfiguration samt Passwörtern und Ansage als ein JSON-Dokument in FILE schreiben (Vorgabe, oder &quot;-&quot;: Standardausgabe)</translation>
    </message>
    <message>
        <source>replace the local copy with an exported document (&quot;-&quot;: standard input); the document is checked whole before anything is written</source>
        <translation>die lokale Kopie durch ein exportiertes Dokument ersetzen (&quot;-&quot;: Standardeingabe); das Dokument wird vollständig geprüft, bevor etwas geschrieben wird</translation>
    </message>
    <message>
        <source>warning: the local copy could not be read; loading from the recorder replaces it</source>
        <translation>Warnung: Die lokale Kopie konnte nicht gelesen werden; das Laden vom Rekorder ersetzt sie</translation>
    </message>
    <message>
        <source>%1: done</source>
        <translation>%1: fertig</translation>
    </message>
    <message>
        <source>%1: failed</source>
        <translation>%1: fehlgeschlagen</translation>
    </message>
    <message>
        <source>the outcome and the files of the new local copy</source>
        <translation>das Ergebnis und die Dateien der neuen lokalen Kopie</translation>
    </message>
    <message>
        <source>the outcome and the files sent and deleted</source>
        <translation>das Ergebnis und die gesendeten und gelöschten Dateien</translation>
    </message>
    <message>
        <source>Log in, check and read as a save does, and print every upload (STOR), deletion (DELE), list-mode patch and key command it would send, sending none of them.</source>
        <translation>Anmelden, prüfen und lesen wie beim Senden und jedes Hochladen (STOR), Löschen (DELE), jede Änderung des Listenmodus und jeden Tastenbefehl ausgeben, der gesendet würde, ohne etwas davon zu senden.</translation>
    </message>
    <message>
        <source>replace the local copy with the recorder&apos;s configuration</source>
        <translation>die lokale Kopie durch die Konfiguration des Rekorders ersetzen</translation>
    </message>
    <message>
        <source>send the local copy to the recorder (--yes/--no answer its questions)</source>
        <translation>die lokale Kopie an den Rekorder senden (--yes/--no beantworten die Rückfragen)</translation>
    </message>
    <message>
        <source>There is no notification message in %1</source>
        <translation>In %1 gibt es keine Ansage</translation>
    </message>
    <message>
        <source>%1 does not exist</source>
        <translation>%1 ist nicht vorhanden</translation>
    </message>
    <message>
        <source>play the notification message, or a wave file (PELLARO_AUDIO=virtual: no sound card)</source>
        <translation>die Ansage oder eine WAV-Datei abspielen (PELLARO_AUDIO=virtual: ohne Soundkarte)</translation>
    </message>
    <message>
        <source>unknown law %1 (use alaw or mulaw)</source>
        <translation>unbekannte Kennlinie %1 (alaw oder mulaw verwenden)</translation>
    </message>
    <message>
        <source>%1. Nothing was changed.</source>
        <translation>%1. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Use --accept-truncated to import the %1 seconds it holds.</source>
        <translation>Verwenden Sie --accept-truncated, um die enthaltenen %1 Sekunden zu importieren.</translation>
    </message>
    <message>
        <source>Use --force to import it all the same.</source>
        <translation>Verwenden Sie --force, um die Datei trotzdem zu importieren.</translation>
    </message>
    <message>
        <source>%1 is damaged: it holds %2 of %3 seconds; imported what it holds.</source>
        <translation>%1 ist beschädigt: Die Datei enthält nur %2 von %3 Sekunden; der vorhandene Teil wurde importiert.</translation>
    </message>
    <message>
        <source>Cannot place the message: %1</source>
        <translation>Die Ansage kann nicht abgelegt werden: %1</translation>
    </message>
    <message>
        <source>%1: %2, %3 s (%4 Hz, %5 channel(s) read)</source>
        <translation>%1: %2, %3 s (%4 Hz, %5 Kanal/Kanäle gelesen)</translation>
    </message>
    <message>
        <source>Cannot remove the other message file: %1</source>
        <translation>Die andere Ansagedatei kann nicht entfernt werden: %1</translation>
    </message>
    <message>
        <source>%1 Hz, %2 channel(s), %3 bits</source>
        <translation>%1 Hz, %2 Kanal/Kanäle, %3 Bit</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source> (the file declares %1 s)</source>
        <translation> (laut Datei %1 s)</translation>
    </message>
    <message>
        <source>File:     %1</source>
        <translation>Datei:      %1</translation>
    </message>
    <message>
        <source>Law:      %1</source>
        <translation>Kennlinie:  %1</translation>
    </message>
    <message>
        <source>Format:   %1</source>
        <translation>Format:     %1</translation>
    </message>
    <message>
        <source>Plays as: PCM %1</source>
        <translation>Wiedergabe: PCM %1</translation>
    </message>
    <message>
        <source>Length:   %1</source>
        <translation>Länge:      %1</translation>
    </message>
    <message>
        <source>Delete the audio message?</source>
        <translation>Die Ansage löschen?</translation>
    </message>
    <message>
        <source>Cannot delete %1: %2</source>
        <translation>%1 kann nicht gelöscht werden: %2</translation>
    </message>
    <message>
        <source>Deleted %1</source>
        <translation>%1 gelöscht</translation>
    </message>
    <message>
        <source>The G.711 law (default: the one the recorder&apos;s report selects).</source>
        <translation>Die G.711-Kennlinie (Vorgabe: die, welche der Bericht des Rekorders angibt).</translation>
    </message>
    <message>
        <source>Import what a damaged (cut-off) source holds instead of refusing it.</source>
        <translation>Den Inhalt einer beschädigten (abgeschnittenen) Quelle importieren, statt sie abzulehnen.</translation>
    </message>
    <message>
        <source>Import a source below 1,000 Hz or a result longer than 10 minutes.</source>
        <translation>Eine Quelle unter 1.000 Hz oder ein Ergebnis über 10 Minuten importieren.</translation>
    </message>
    <message>
        <source>encode an audio file (WAV, FLAC, Ogg...) as the notification message</source>
        <translation>eine Audiodatei (WAV, FLAC, Ogg ...) als Ansage kodieren</translation>
    </message>
    <message>
        <source>the message&apos;s format and length</source>
        <translation>Format und Länge der Ansage</translation>
    </message>
    <message>
        <source>show how the player plays the notification message (or FILE); exit 1 if it cannot</source>
        <translation>anzeigen, wie der Player die Ansage (oder FILE) abspielt; Exit-Status 1, wenn er es nicht kann</translation>
    </message>
    <message>
        <source>the numbers</source>
        <translation>die Nummern</translation>
    </message>
    <message>
        <source>The number %1 holds a character the recorder&apos;s 8-bit text cannot hold.</source>
        <translation>Die Nummer %1 enthält ein Zeichen, das der 8-Bit-Text des Rekorders nicht aufnehmen kann.</translation>
    </message>
    <message>
        <source>A number is one line of text and not empty.</source>
        <translation>Eine Nummer ist eine Textzeile und nicht leer.</translation>
    </message>
    <message>
        <source>The number %1 is not in the number list.</source>
        <translation>Die Nummer %1 steht nicht in der Nummernliste.</translation>
    </message>
    <message>
        <source>the list mode is none, black or white</source>
        <translation>der Listenmodus ist none, black oder white</translation>
    </message>
    <message>
        <source>The local copy has no complete CFG.USR to keep the list mode in; load the configuration from the Sonvault first.</source>
        <translation>Die lokale Kopie hat keine vollständige CFG.USR, in der der Listenmodus gespeichert werden kann; laden Sie zuerst die Konfiguration vom Sonvault.</translation>
    </message>
    <message>
        <source>the recorder type is ixta or other</source>
        <translation>der Rekordertyp ist ixta oder other</translation>
    </message>
    <message>
        <source>print the number list, one number a line</source>
        <translation>die Nummernliste ausgeben, eine Nummer pro Zeile</translation>
    </message>
    <message>
        <source>append numbers to the number list</source>
        <translation>Nummern an die Nummernliste anhängen</translation>
    </message>
    <message>
        <source>remove a number from the number list (its first entry)</source>
        <translation>eine Nummer aus der Nummernliste entfernen (ihren ersten Eintrag)</translation>
    </message>
    <message>
        <source>empty the number list</source>
        <translation>die Nummernliste leeren</translation>
    </message>
    <message>
        <source>print or set how the recorder uses the number list</source>
        <translation>ausgeben oder festlegen, wie der Rekorder die Nummernliste verwendet</translation>
    </message>
    <message>
        <source>print or set the recorder type (Ixta: accounts have lines 1 to 8)</source>
        <translation>den Rekordertyp ausgeben oder festlegen (Ixta: Konten haben die Leitungen 1 bis 8)</translation>
    </message>
    <message>
        <source>Report: Login</source>
        <translation>Bericht: Anmeldung</translation>
    </message>
    <message>
        <source>Recorder type: %1 (%2)</source>
        <translation>Rekordertyp: %1 (%2)</translation>
    </message>
    <message>
        <source>Other devices</source>
        <translation>Andere Geräte</translation>
    </message>
    <message>
        <source>Fax server: yes</source>
        <translation>Faxserver: ja</translation>
    </message>
    <message>
        <source>Fax server: no</source>
        <translation>Faxserver: nein</translation>
    </message>
    <message>
        <source>the report and its classification</source>
        <translation>den Bericht und seine Einordnung</translation>
    </message>
    <message>
        <source>log in, print the recorder&apos;s report line and its classification</source>
        <translation>anmelden, die Berichtszeile des Rekorders und ihre Einordnung ausgeben</translation>
    </message>
    <message>
        <source>the configuration</source>
        <translation>die Konfiguration</translation>
    </message>
    <message>
        <source>Include the passwords.</source>
        <translation>Die Passwörter mit ausgeben.</translation>
    </message>
    <message>
        <source>print the local configuration (the current folder); passwords only with --show-passwords</source>
        <translation>die lokale Konfiguration ausgeben (den Ordner current); Passwörter nur mit --show-passwords</translation>
    </message>
    <message>
        <source>Current version %1</source>
        <translation>Aktuelle Version %1</translation>
    </message>
    <message>
        <source>There is no update available</source>
        <translation>Es ist kein Update verfügbar</translation>
    </message>
    <message>
        <source>The update information could not be verified: %1</source>
        <translation>Die Update-Information konnte nicht geprüft werden: %1</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>Die Suche nach Updates ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>There is an Update available from v%1 to v%2</source>
        <translation>Es ist ein Update von v%1 auf v%2 verfügbar</translation>
    </message>
    <message>
        <source>file %1 from %2 (placed by the copier)</source>
        <translation>Datei %1 von %2 (vom Kopierprogramm abgelegt)</translation>
    </message>
    <message>
        <source>file %1 from %2</source>
        <translation>Datei %1 von %2</translation>
    </message>
    <message>
        <source>The update descriptor&apos;s address.</source>
        <translation>Die Adresse der Update-Beschreibung.</translation>
    </message>
    <message>
        <source>Offer the files whatever the version.</source>
        <translation>Die Dateien unabhängig von der Version anbieten.</translation>
    </message>
    <message>
        <source>the versions, what is new and the files</source>
        <translation>die Versionen, die Neuerungen und die Dateien</translation>
    </message>
    <message>
        <source>ask the update server for a newer version (nothing is downloaded; exit 1 when the check fails or its answer cannot be verified)</source>
        <translation>beim Update-Server nach einer neueren Version fragen (es wird nichts heruntergeladen; Exit-Status 1, wenn die Suche fehlschlägt oder ihre Antwort nicht geprüft werden kann)</translation>
    </message>
    <message>
        <source>Use DIR as the work folder (default: the program&apos;s own).</source>
        <translation>DIR als Arbeitsordner verwenden (Vorgabe: der des Programms).</translation>
    </message>
    <message>
        <source>Answer Yes / OK to the questions of the command.</source>
        <translation>Die Rückfragen des Befehls mit Ja / OK beantworten.</translation>
    </message>
    <message>
        <source>Answer No / Cancel to the questions (the default).</source>
        <translation>Die Rückfragen mit Nein / Abbrechen beantworten (Vorgabe).</translation>
    </message>
    <message>
        <source>Print the FTP dialogue on stderr (the password masked).</source>
        <translation>Den FTP-Dialog auf stderr ausgeben (das Passwort maskiert).</translation>
    </message>
    <message>
        <source>Usage: pellaro-cli [--workfolder DIR] [--yes|--no] [--verbose] COMMAND [OPTIONS] [ARGS]
       pellaro-cli -h | --help | --version

Edits the local copy of a Sonvault recorder&apos;s configuration and transfers it, as the
Pellaro window does. Options may come before or after the command.

Commands:
</source>
        <translation>Aufruf: pellaro-cli [--workfolder DIR] [--yes|--no] [--verbose] COMMAND [OPTIONS] [ARGS]
        pellaro-cli -h | --help | --version

Bearbeitet die lokale Kopie der Konfiguration eines Sonvault-Rekorders und überträgt sie,
wie es das Pellaro-Fenster tut. Optionen können vor oder nach dem Befehl stehen.

Befehle:
</translation>
    </message>
    <message>
        <source>
Options of every command:
  --workfolder DIR  use DIR as the work folder (default: the program&apos;s own)
  --yes, --no       answer the questions of the command (default: the cautious answer)
  --verbose         print the FTP dialogue on stderr (the password masked)
  -h, --help        the help of pellaro-cli, or of the command after which it stands
  --version         the version of pellaro-cli

Passwords are never taken from the command line: --password-file F (&quot;-&quot; reads standard
input) or the environment variable PELLARO_PASSWORD.

Exit status: 0 success, 1 failure, 2 usage error; diff: 0 equal, 1 different, 2 error.
Run &apos;pellaro-cli COMMAND --help&apos; for the options of one command.
</source>
        <translation>
Optionen aller Befehle:
  --workfolder DIR  DIR als Arbeitsordner verwenden (Vorgabe: der des Programms)
  --yes, --no       die Rückfragen des Befehls beantworten (Vorgabe: die vorsichtige Antwort)
  --verbose         den FTP-Dialog auf stderr ausgeben (das Passwort maskiert)
  -h, --help        die Hilfe von pellaro-cli oder des Befehls, hinter dem es steht
  --version         die Version von pellaro-cli

Passwörter werden nie von der Befehlszeile übernommen: --password-file F (&quot;-&quot; liest die
Standardeingabe) oder die Umgebungsvariable PELLARO_PASSWORD.

Exit-Status: 0 Erfolg, 1 Fehler, 2 Aufruffehler; diff: 0 gleich, 1 verschieden, 2 Fehler.
&apos;pellaro-cli COMMAND --help&apos; zeigt die Optionen eines Befehls.
</translation>
    </message>
    <message>
        <source>Usage: pellaro-cli %1 SUBCOMMAND [OPTIONS] [ARGS]

Subcommands:
</source>
        <translation>Aufruf: pellaro-cli %1 SUBCOMMAND [OPTIONS] [ARGS]

Unterbefehle:
</translation>
    </message>
    <message>
        <source>
Run &apos;pellaro-cli %1 SUBCOMMAND --help&apos; for the options of one subcommand.
</source>
        <translation>
&apos;pellaro-cli %1 SUBCOMMAND --help&apos; zeigt die Optionen eines Unterbefehls.
</translation>
    </message>
    <message>
        <source>Usage: pellaro-cli %1 [options] %2</source>
        <translation>Aufruf: pellaro-cli %1 [Optionen] %2</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos;.</source>
        <translation>Siehe &apos;%1 --help&apos;.</translation>
    </message>
    <message>
        <source>Print %1 as JSON.</source>
        <translation>%1 als JSON ausgeben.</translation>
    </message>
    <message>
        <source>--workfolder needs a folder</source>
        <translation>--workfolder erwartet einen Ordner</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>unbekannter Befehl %1</translation>
    </message>
    <message>
        <source>pellaro-cli %1: unknown subcommand %2</source>
        <translation>pellaro-cli %1: unbekannter Unterbefehl %2</translation>
    </message>
    <message>
        <source>usage: %1</source>
        <translation>Aufruf: %1</translation>
    </message>
    <message>
        <source>--yes and --no exclude each other</source>
        <translation>--yes und --no schließen einander aus</translation>
    </message>
    <message>
        <source>Made the folder &quot;%1&quot; private: it holds the recorder&apos;s passwords.</source>
        <translation>Der Ordner „%1“ ist jetzt privat: Er enthält die Passwörter des Rekorders.</translation>
    </message>
    <message>
        <source>--jobs needs a number from 1 to %1</source>
        <translation>--jobs erwartet eine Zahl von 1 bis %1</translation>
    </message>
    <message>
        <source>The inventory %1 has no recorder %2.</source>
        <translation>Das Inventar %1 enthält keinen Rekorder %2.</translation>
    </message>
    <message>
        <source> (%1 times)</source>
        <translation> (%1-mal)</translation>
    </message>
    <message>
        <source>fleet backup: %1 recorder(s), up to %2 at a time, into %3</source>
        <translation>fleet backup: %1 Rekorder, bis zu %2 gleichzeitig, in %3</translation>
    </message>
    <message>
        <source>[%1/%2] %3: %4 (%5 s)</source>
        <translation>[%1/%2] %3: %4 (%5 s)</translation>
    </message>
    <message>
        <source>%1 cannot name a recorder</source>
        <translation>%1 ist als Name eines Rekorders nicht verwendbar</translation>
    </message>
    <message>
        <source>There is no backup of %1 in %2.</source>
        <translation>In %2 gibt es keine Sicherung von %1.</translation>
    </message>
    <message>
        <source>%1: ~N needs a number N of backups before the last</source>
        <translation>%1: ~N erwartet eine Anzahl N von Sicherungen vor der letzten</translation>
    </message>
    <message>
        <source>%1 has %2 backup(s); there is no %3.</source>
        <translation>Von %1 gibt es %2 Sicherung(en); %3 gibt es nicht.</translation>
    </message>
    <message>
        <source>comparing the last backup with the recorder now needs --inventory FILE</source>
        <translation>der Vergleich der letzten Sicherung mit dem jetzigen Stand des Rekorders erfordert --inventory FILE</translation>
    </message>
    <message>
        <source>%1: the configuration could not be read from the recorder.</source>
        <translation>%1: Die Konfiguration konnte nicht vom Rekorder gelesen werden.</translation>
    </message>
    <message>
        <source>give exactly one change: --numbers FILE, --message FILE, --list-mode MODE, --account-remove NAME or --account-set NAME</source>
        <translation>geben Sie genau eine Änderung an: --numbers FILE, --message FILE, --list-mode MODE, --account-remove NAME oder --account-set NAME</translation>
    </message>
    <message>
        <source>--account-password-file, --account-number and --account-line go with --account-set</source>
        <translation>--account-password-file, --account-number und --account-line gehören zu --account-set</translation>
    </message>
    <message>
        <source>--list-mode takes none, black or white</source>
        <translation>--list-mode erwartet none, black oder white</translation>
    </message>
    <message>
        <source>the account name must be 8-bit text and not empty</source>
        <translation>der Kontoname muss aus 8-Bit-Text bestehen und darf nicht leer sein</translation>
    </message>
    <message>
        <source>the telephone number must be 8-bit text</source>
        <translation>die Telefonnummer muss aus 8-Bit-Text bestehen</translation>
    </message>
    <message>
        <source>--account-line takes 1 to 8</source>
        <translation>--account-line erwartet 1 bis 8</translation>
    </message>
    <message>
        <source>fleet apply%1: %2 recorder(s), up to %3 at a time</source>
        <translation>fleet apply%1: %2 Rekorder, bis zu %3 gleichzeitig</translation>
    </message>
    <message>
        <source>No password on standard input; nothing was stored.</source>
        <translation>Kein Passwort auf der Standardeingabe; es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>Stored the password of %1 in the keyring.</source>
        <translation>Das Passwort von %1 wurde im Schlüsselbund gespeichert.</translation>
    </message>
    <message>
        <source>The backup history, a git repository (default: history in the work folder).</source>
        <translation>Der Sicherungsverlauf, ein Git-Repository (Vorgabe: history im Arbeitsordner).</translation>
    </message>
    <message>
        <source>Serve up to N recorders at a time (default 8).</source>
        <translation>Bis zu N Rekorder gleichzeitig bedienen (Vorgabe 8).</translation>
    </message>
    <message>
        <source>Only the recorder NAME (repeat, or separate names by commas).</source>
        <translation>Nur den Rekorder NAME (wiederholbar, oder mehrere Namen durch Kommas getrennt).</translation>
    </message>
    <message>
        <source>the result of every recorder</source>
        <translation>das Ergebnis jedes Rekorders</translation>
    </message>
    <message>
        <source>the backups</source>
        <translation>die Sicherungen</translation>
    </message>
    <message>
        <source>The inventory that names the recorder (needed to compare with the recorder now).</source>
        <translation>Das Inventar, das den Rekorder nennt (nötig für den Vergleich mit dem jetzigen Stand des Rekorders).</translation>
    </message>
    <message>
        <source>Replace the number list with the lines of FILE.</source>
        <translation>Die Nummernliste durch die Zeilen von FILE ersetzen.</translation>
    </message>
    <message>
        <source>Encode the audio FILE as each recorder&apos;s notification message.</source>
        <translation>Die Audiodatei FILE als Ansage jedes Rekorders kodieren.</translation>
    </message>
    <message>
        <source>Set the list mode: none, black or white.</source>
        <translation>Den Listenmodus festlegen: none, black oder white.</translation>
    </message>
    <message>
        <source>Delete the FTP account NAME where it exists.</source>
        <translation>Das FTP-Konto NAME löschen, wo es vorhanden ist.</translation>
    </message>
    <message>
        <source>Add the FTP account NAME, or change it where it exists, with the fields below.</source>
        <translation>Das FTP-Konto NAME mit den folgenden Feldern anlegen oder, wo es vorhanden ist, ändern.</translation>
    </message>
    <message>
        <source>--account-set: the password, from the first line of F (&quot;-&quot;: standard input).</source>
        <translation>--account-set: das Passwort, aus der ersten Zeile von F (&quot;-&quot;: Standardeingabe).</translation>
    </message>
    <message>
        <source>--account-set: the telephone number (not on an Ixta).</source>
        <translation>--account-set: die Telefonnummer (nicht beim Ixta).</translation>
    </message>
    <message>
        <source>--account-set: the line, 1 to 8 (Ixta).</source>
        <translation>--account-set: die Leitung, 1 bis 8 (Ixta).</translation>
    </message>
    <message>
        <source>Load and check each recorder and print what its save would send, sending nothing.</source>
        <translation>Jeden Rekorder laden und prüfen und ausgeben, was das Senden übertragen würde, ohne etwas zu senden.</translation>
    </message>
    <message>
        <source>load every recorder of the inventory and commit each changed configuration to the backup history (git)</source>
        <translation>jeden Rekorder des Inventars laden und jede geänderte Konfiguration in den Sicherungsverlauf (git) eintragen</translation>
    </message>
    <message>
        <source>list the backups of one recorder, newest first</source>
        <translation>die Sicherungen eines Rekorders auflisten, die neueste zuerst</translation>
    </message>
    <message>
        <source>what changed between two backups of a recorder, from FROM to the last backup, or from the last backup to the recorder now (--inventory); exit 0 equal, 1 different, 2 trouble</source>
        <translation>was sich zwischen zwei Sicherungen eines Rekorders geändert hat, von FROM bis zur letzten Sicherung oder von der letzten Sicherung bis zum jetzigen Stand des Rekorders (--inventory); Exit-Status 0 gleich, 1 verschieden, 2 bei Problemen</translation>
    </message>
    <message>
        <source>make one change on many recorders with the window&apos;s load and save (--yes/--no answer the reload question)</source>
        <translation>eine Änderung mit dem Laden und Senden des Fensters auf vielen Rekordern vornehmen (--yes/--no beantworten die Rückfrage zum Neuladen)</translation>
    </message>
    <message>
        <source>store the password of recorder NAME in the desktop keyring, read from standard input</source>
        <translation>das Passwort des Rekorders NAME von der Standardeingabe lesen und im Schlüsselbund des Desktops speichern</translation>
    </message>
    <message>
        <source>remove the password of recorder NAME from the desktop keyring</source>
        <translation>das Passwort des Rekorders NAME aus dem Schlüsselbund des Desktops entfernen</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>Diese Hilfe anzeigen.</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message>
        <source>Nothing was deleted; pass --yes to delete the message.</source>
        <translation>Nichts wurde gelöscht; geben Sie --yes an, um die Ansage zu löschen.</translation>
    </message>
    <message>
        <source>delete the notification message (only with --yes; without it nothing is deleted, exit 1)</source>
        <translation>die Ansage löschen (nur mit --yes; ohne wird nichts gelöscht, Exit-Status 1)</translation>
    </message>
    <message>
        <source>Print the version of pellaro-cli.</source>
        <translation>Die Version von pellaro-cli ausgeben.</translation>
    </message>
</context>
<context>
    <name>Fleet</name>
    <message>
        <source>The recorder type is Ixta: an account has a line, not a telephone number.</source>
        <translation>Der Rekordertyp ist Ixta: Ein Konto hat eine Leitung, keine Telefonnummer.</translation>
    </message>
    <message>
        <source>The recorder type is Other devices: an account has a telephone number, not a line.</source>
        <translation>Der Rekordertyp ist „Andere Geräte“: Ein Konto hat eine Telefonnummer, keine Leitung.</translation>
    </message>
    <message>
        <source>The account %1 is already so.</source>
        <translation>Das Konto %1 ist bereits so eingestellt.</translation>
    </message>
    <message>
        <source>Cannot place the message: %1</source>
        <translation>Die Ansage kann nicht abgelegt werden: %1</translation>
    </message>
    <message>
        <source>%1: %2, %3 s</source>
        <translation>%1: %2, %3 s</translation>
    </message>
    <message>
        <source>A fax server takes no FTP accounts from here: nothing to change.</source>
        <translation>Ein Faxserver übernimmt von hier keine FTP-Konten: nichts zu ändern.</translation>
    </message>
    <message>
        <source>There is no FTP account %1: nothing to change.</source>
        <translation>Es gibt kein FTP-Konto %1: nichts zu ändern.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>Cannot create the history folder %1.</source>
        <translation>Der Verlaufsordner %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Cannot create a git repository in %1: %2</source>
        <translation>In %1 kann kein Git-Repository angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a backup history (a git repository): %2</source>
        <translation>%1 ist kein Sicherungsverlauf (kein Git-Repository): %2</translation>
    </message>
    <message>
        <source>Cannot open folder %1: %2</source>
        <translation>Der Ordner %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Cannot record the backup of %1: %2</source>
        <translation>Die Sicherung von %1 kann nicht eingetragen werden: %2</translation>
    </message>
    <message>
        <source>There is no backup yet in %1.</source>
        <translation>In %1 gibt es noch keine Sicherung.</translation>
    </message>
    <message>
        <source>Unknown backup %1: %2</source>
        <translation>Unbekannte Sicherung %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a backup: %2</source>
        <translation>%1 ist keine Sicherung: %2</translation>
    </message>
    <message>
        <source>The backup %1 holds no configuration of %2.</source>
        <translation>Die Sicherung %1 enthält keine Konfiguration von %2.</translation>
    </message>
    <message>
        <source>Cannot create file %1: %2</source>
        <translation>Die Datei %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>Cannot read the inventory %1: %2</source>
        <translation>Das Inventar %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1, recorder [%2]</source>
        <translation>%1, Rekorder [%2]</translation>
    </message>
    <message>
        <source>%1: the name may hold only letters, digits, &apos;.&apos;, &apos;_&apos; and &apos;-&apos; and may not start with &apos;.&apos; or &apos;-&apos;.</source>
        <translation>%1: Der Name darf nur Buchstaben, Ziffern, &apos;.&apos;, &apos;_&apos; und &apos;-&apos; enthalten und nicht mit &apos;.&apos; oder &apos;-&apos; beginnen.</translation>
    </message>
    <message>
        <source>%1: the name is used twice (names are compared without regard to letter case).</source>
        <translation>%1: Der Name kommt zweimal vor (Namen werden ohne Rücksicht auf Groß- und Kleinschreibung verglichen).</translation>
    </message>
    <message>
        <source>%1: unknown key %2 (known: Host, Port, User, PasswordFile, Password=keyring).</source>
        <translation>%1: unbekannter Schlüssel %2 (bekannt: Host, Port, User, PasswordFile, Password=keyring).</translation>
    </message>
    <message>
        <source>%1: Host is missing.</source>
        <translation>%1: Host fehlt.</translation>
    </message>
    <message>
        <source>%1: User is missing.</source>
        <translation>%1: User fehlt.</translation>
    </message>
    <message>
        <source>%1: Port must be a number from 1 to 65535.</source>
        <translation>%1: Port muss eine Zahl von 1 bis 65535 sein.</translation>
    </message>
    <message>
        <source>%1: Password may only be &quot;keyring&quot;; a password is never kept in the inventory (use PasswordFile or the keyring).</source>
        <translation>%1: Password darf nur „keyring“ sein; ein Passwort wird nie im Inventar gespeichert (verwenden Sie PasswordFile oder den Schlüsselbund).</translation>
    </message>
    <message>
        <source>%1: give either PasswordFile or Password=keyring, not both.</source>
        <translation>%1: Geben Sie entweder PasswordFile oder Password=keyring an, nicht beides.</translation>
    </message>
    <message>
        <source>%1: no password source: give PasswordFile or Password=keyring.</source>
        <translation>%1: keine Passwortquelle: Geben Sie PasswordFile oder Password=keyring an.</translation>
    </message>
    <message>
        <source>The inventory %1 names no recorder.</source>
        <translation>Das Inventar %1 nennt keinen Rekorder.</translation>
    </message>
    <message>
        <source>Cannot read the password file %1: %2</source>
        <translation>Die Passwortdatei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The password file %1 can be read or changed by others (mode %2); it is not used. Make it private: chmod 600 %1</source>
        <translation>Die Passwortdatei %1 kann von anderen gelesen oder geändert werden (Modus %2); sie wird nicht verwendet. Machen Sie sie privat: chmod 600 %1</translation>
    </message>
    <message>
        <source>The password file %1 is empty.</source>
        <translation>Die Passwortdatei %1 ist leer.</translation>
    </message>
    <message>
        <source>Cannot store the password of %1 in the keyring: %2</source>
        <translation>Das Passwort von %1 kann nicht im Schlüsselbund gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Cannot read the password of %1 from the keyring: %2</source>
        <translation>Das Passwort von %1 kann nicht aus dem Schlüsselbund gelesen werden: %2</translation>
    </message>
    <message>
        <source>The keyring holds no password for %1 (pellaro-cli fleet password set %1).</source>
        <translation>Der Schlüsselbund enthält kein Passwort für %1 (pellaro-cli fleet password set %1).</translation>
    </message>
    <message>
        <source>Cannot remove the password of %1 from the keyring: %2</source>
        <translation>Das Passwort von %1 kann nicht aus dem Schlüsselbund entfernt werden: %2</translation>
    </message>
</context>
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
    <message>
        <source>A transfer with the Sonvault is running.
Cancel it and close Pellaro?</source>
        <translation>Eine Übertragung mit dem Sonvault läuft.
Abbrechen und Pellaro schließen?</translation>
    </message>
    <message>
        <source>Closing</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Cannot create a folder in &quot;%1&quot;. %2</source>
        <translation>In „%1“ kann kein Ordner angelegt werden. %2</translation>
    </message>
    <message>
        <source>Cannot open folder &quot;%1&quot;. %2</source>
        <translation>Der Ordner „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>The local copy in &quot;%1&quot; could not be read completely, so it is not overwritten.
Correct the problem and start Pellaro again, or load the configuration from the Sonvault.</source>
        <translation>Die lokale Kopie in „%1“ konnte nicht vollständig gelesen werden und wird daher nicht überschrieben.
Beheben Sie das Problem und starten Sie Pellaro neu, oder laden Sie die Konfiguration vom Sonvault.</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. The account name cannot be used as a file name.</source>
        <translation>Die Datei „%1“ kann nicht angelegt werden. Der Kontoname ist als Dateiname nicht verwendbar.</translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht angelegt werden. %2</translation>
    </message>
    <message>
        <source>Cannot write file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht geschrieben werden. %2</translation>
    </message>
    <message>
        <source>The work folder &quot;%1&quot; is in use by another Pellaro program (%2, process %3).
Try again when it has finished.</source>
        <translation>Der Arbeitsordner „%1“ wird von einem anderen Pellaro-Programm verwendet (%2, Prozess %3).
Versuchen Sie es erneut, wenn es fertig ist.</translation>
    </message>
    <message>
        <source>unknown program</source>
        <translation>unbekanntes Programm</translation>
    </message>
    <message>
        <source>The work folder &quot;%1&quot; is in use by another Pellaro program.
Try again when it has finished.</source>
        <translation>Der Arbeitsordner „%1“ wird von einem anderen Pellaro-Programm verwendet.
Versuchen Sie es erneut, wenn es fertig ist.</translation>
    </message>
    <message>
        <source>The work folder &quot;%1&quot; cannot be locked for this operation: the lock file &quot;%2&quot; cannot be created.</source>
        <translation>Der Arbeitsordner „%1“ kann für diesen Vorgang nicht gesperrt werden: Die Sperrdatei „%2“ kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Connecting to %1 ...</source>
        <translation>Verbindung zu %1 ...</translation>
    </message>
    <message>
        <source>Connection Failed</source>
        <translation>Verbindung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Connection closed suddenly</source>
        <translation>Verbindung unerwartet getrennt</translation>
    </message>
    <message>
        <source>Sonvault busy</source>
        <translation>Sonvault ist belegt</translation>
    </message>
    <message>
        <source>Username and/or password wrong</source>
        <translation>Benutzername und/oder Passwort falsch</translation>
    </message>
    <message>
        <source>FTP Error, Status: %1</source>
        <translation>FTP-Fehler, Status: %1</translation>
    </message>
    <message>
        <source>FTP Exception</source>
        <translation>FTP-Ausnahmefehler</translation>
    </message>
    <message>
        <source>FTP Exception
%1</source>
        <translation>FTP-Ausnahmefehler
%1</translation>
    </message>
    <message>
        <source>Load from Sonvault: Login</source>
        <translation>Vom Sonvault laden: Anmeldung</translation>
    </message>
    <message>
        <source>Save to Sonvault: Login</source>
        <translation>An Sonvault senden: Anmeldung</translation>
    </message>
    <message>
        <source>Cancelled by the user</source>
        <translation>Vom Benutzer abgebrochen</translation>
    </message>
    <message>
        <source>No progress for %1 seconds</source>
        <translation>Seit %1 Sekunden kein Fortschritt</translation>
    </message>
    <message>
        <source>The file is in use by another program.</source>
        <translation>Die Datei wird von einem anderen Programm verwendet.</translation>
    </message>
    <message>
        <source>Cannot read file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht gelesen werden. %2</translation>
    </message>
    <message>
        <source>Downloading %1</source>
        <translation>Lade %1 herunter</translation>
    </message>
    <message>
        <source>File %1 not found</source>
        <translation>Datei %1 nicht gefunden</translation>
    </message>
    <message>
        <source>The configuration could not be loaded completely from the Sonvault.
The local copy was kept unchanged.</source>
        <translation>Die Konfiguration konnte nicht vollständig vom Sonvault geladen werden.
Die lokale Kopie bleibt unverändert.</translation>
    </message>
    <message>
        <source>The downloaded configuration could not be copied into the local copy, which was kept unchanged.
%1
The downloaded files are kept in %2</source>
        <translation>Die heruntergeladene Konfiguration konnte nicht in die lokale Kopie übernommen werden; diese bleibt unverändert.
%1
Die heruntergeladenen Dateien liegen in %2</translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation>Lösche %1</translation>
    </message>
    <message>
        <source>Uploading %1</source>
        <translation>Lade %1 hoch</translation>
    </message>
    <message>
        <source>Upload cancelled</source>
        <translation>Hochladen abgebrochen</translation>
    </message>
    <message>
        <source>Pellaro: Upload failed</source>
        <translation>Pellaro: Hochladen fehlgeschlagen</translation>
    </message>
    <message>
        <source>The Recorder type to which you upload does not
match to the specified Recorder type.</source>
        <translation>Der Rekordertyp, zu dem Sie hochladen, stimmt nicht
mit dem angegebenen Rekordertyp überein.</translation>
    </message>
    <message>
        <source>You are uploading to a Fax Server.
Only the notification message, and the black/white file will be uploaded
Use Drumlin for configuring users.</source>
        <translation>Sie laden zu einem Faxserver hoch.
Nur die Ansage und die Black-/Whitelist werden hochgeladen.
Benutzer richten Sie mit Drumlin ein.</translation>
    </message>
    <message>
        <source>For IXTA recorders that message must be shorter than 30 sec.</source>
        <translation>Bei IXTA-Rekordern muss die Ansage kürzer als 30 Sekunden sein.</translation>
    </message>
    <message>
        <source>Error remote deleting file</source>
        <translation>Fehler beim Löschen der Datei auf dem Rekorder</translation>
    </message>
    <message>
        <source>To load the new black/white list setting the active recordings must be stopped.
Continue?</source>
        <translation>Um die neue Einstellung der Black-/Whitelist zu laden, müssen laufende Aufnahmen beendet werden.
Fortfahren?</translation>
    </message>
    <message>
        <source>Retrieving user FTP accounts details</source>
        <translation>Lese die FTP-Konten der Benutzer</translation>
    </message>
    <message>
        <source>Preparing settings reload</source>
        <translation>Bereite das Neuladen der Einstellungen vor</translation>
    </message>
    <message>
        <source>Cannot load picture &quot;%1&quot;. %2</source>
        <translation>Das Bild „%1“ kann nicht geladen werden. %2</translation>
    </message>
    <message>
        <source>It is not twice the size of %1.</source>
        <translation>Es ist nicht doppelt so groß wie %1.</translation>
    </message>
    <message>
        <source>The update to version %1 was installed.</source>
        <translation>Das Update auf Version %1 wurde installiert.</translation>
    </message>
    <message>
        <source>The update could not be installed: %1</source>
        <translation>Das Update konnte nicht installiert werden: %1</translation>
    </message>
    <message>
        <source>%1: unknown field &quot;%2&quot;</source>
        <translation>%1: unbekanntes Feld „%2“</translation>
    </message>
    <message>
        <source>%1: a text is expected</source>
        <translation>%1: Ein Text wird erwartet</translation>
    </message>
    <message>
        <source>%1: the character U+%2 is not an 8-bit (Latin-1) character</source>
        <translation>%1: Das Zeichen U+%2 ist kein 8-Bit-Zeichen (Latin-1)</translation>
    </message>
    <message>
        <source>%1: a line end cannot be stored in this field</source>
        <translation>%1: In diesem Feld kann kein Zeilenende gespeichert werden</translation>
    </message>
    <message>
        <source>%1: a whole number from %2 to %3 is expected</source>
        <translation>%1: Eine ganze Zahl von %2 bis %3 wird erwartet</translation>
    </message>
    <message>
        <source>not a JSON document: %1 at offset %2</source>
        <translation>kein JSON-Dokument: %1 an Position %2</translation>
    </message>
    <message>
        <source>not a Pellaro configuration: the document is no JSON object</source>
        <translation>keine Pellaro-Konfiguration: Das Dokument ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>not a Pellaro configuration: &quot;%1&quot; is not &quot;%2&quot;</source>
        <translation>keine Pellaro-Konfiguration: „%1“ ist nicht „%2“</translation>
    </message>
    <message>
        <source>&quot;%1&quot;: only version %2 is known</source>
        <translation>„%1“: Nur Version %2 ist bekannt</translation>
    </message>
    <message>
        <source>%1: a list is expected</source>
        <translation>%1: Eine Liste wird erwartet</translation>
    </message>
    <message>
        <source>%1: an object is expected</source>
        <translation>%1: Ein Objekt wird erwartet</translation>
    </message>
    <message>
        <source>%1.%2: the account name cannot be used as a file name</source>
        <translation>%1.%2: Der Kontoname ist als Dateiname nicht verwendbar</translation>
    </message>
    <message>
        <source>%1.%2: the account %3 appears twice</source>
        <translation>%1.%2: Das Konto %3 kommt zweimal vor</translation>
    </message>
    <message>
        <source>%1: a number is not empty</source>
        <translation>%1: Eine Nummer darf nicht leer sein</translation>
    </message>
    <message>
        <source>%1: null or an object is expected</source>
        <translation>%1: null oder ein Objekt wird erwartet</translation>
    </message>
    <message>
        <source>%1.%2: &quot;%3&quot; or &quot;%4&quot; is expected</source>
        <translation>%1.%2: „%3“ oder „%4“ wird erwartet</translation>
    </message>
    <message>
        <source>%1.%2: not base64 text</source>
        <translation>%1.%2: kein Base64-Text</translation>
    </message>
    <message>
        <source>%1.%2: not a RIFF/WAVE file</source>
        <translation>%1.%2: keine RIFF/WAVE-Datei</translation>
    </message>
    <message>
        <source>%1: null or a list is expected</source>
        <translation>%1: null oder eine Liste wird erwartet</translation>
    </message>
    <message>
        <source>Cannot create settings directory %1</source>
        <translation>Der Einstellungsordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>Connection closed</source>
        <translation>Verbindung getrennt</translation>
    </message>
    <message>
        <source>A command argument holds a line break; nothing was sent</source>
        <translation>Ein Befehlsargument enthält einen Zeilenumbruch; es wurde nichts gesendet</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>The connection closed without a reply</source>
        <translation>Die Verbindung wurde ohne Antwort getrennt</translation>
    </message>
    <message>
        <source>Bad port: %1</source>
        <translation>Ungültiger Port: %1</translation>
    </message>
    <message>
        <source>Cannot open a data port: %1</source>
        <translation>Es kann kein Datenport geöffnet werden: %1</translation>
    </message>
    <message>
        <source>The connection closed during the transfer</source>
        <translation>Die Verbindung wurde während der Übertragung getrennt</translation>
    </message>
    <message>
        <source>The data connection closed before the file was sent</source>
        <translation>Die Datenverbindung wurde getrennt, bevor die Datei gesendet war</translation>
    </message>
    <message>
        <source>Reply longer than %1 bytes</source>
        <translation>Antwort länger als %1 Bytes</translation>
    </message>
    <message>
        <source>Malformed reply line: %1</source>
        <translation>Fehlerhafte Antwortzeile: %1</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>the signature library cannot start</source>
        <translation>die Signaturbibliothek kann nicht starten</translation>
    </message>
    <message>
        <source>no public key</source>
        <translation>kein öffentlicher Schlüssel</translation>
    </message>
    <message>
        <source>the signature is missing</source>
        <translation>die Signatur fehlt</translation>
    </message>
    <message>
        <source>the signature is not the base64 text of 64 bytes</source>
        <translation>die Signatur ist nicht der Base64-Text von 64 Bytes</translation>
    </message>
    <message>
        <source>the signature does not match the update information</source>
        <translation>die Signatur passt nicht zur Update-Information</translation>
    </message>
    <message>
        <source>the copier gave no reason</source>
        <translation>das Kopierprogramm hat keinen Grund genannt</translation>
    </message>
    <message>
        <source>%1: the answer is larger than %2</source>
        <translation>%1: Die Antwort ist größer als %2</translation>
    </message>
    <message>
        <source>%1: cannot write the download</source>
        <translation>%1: Der Download kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>%1: the server answered HTTP status %2</source>
        <translation>%1: Der Server antwortete mit HTTP-Status %2</translation>
    </message>
    <message>
        <source>%1: no data arrived for %2 s (time-out)</source>
        <translation>%1: %2 s lang kamen keine Daten an (Zeitüberschreitung)</translation>
    </message>
    <message>
        <source>%1: no HTTP answer</source>
        <translation>%1: keine HTTP-Antwort</translation>
    </message>
    <message>
        <source>%1: the update information is larger than %2</source>
        <translation>%1: Die Update-Information ist größer als %2</translation>
    </message>
    <message>
        <source>cannot read %1</source>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>cannot remove the earlier download %1</source>
        <translation>der frühere Download %1 kann nicht entfernt werden</translation>
    </message>
    <message>
        <source>%1: no signed SHA-256 for this file</source>
        <translation>%1: kein signierter SHA-256 für diese Datei</translation>
    </message>
    <message>
        <source>%1: the file differs from its signed SHA-256</source>
        <translation>%1: Die Datei weicht von ihrem signierten SHA-256 ab</translation>
    </message>
    <message>
        <source>cannot start the copier %1</source>
        <translation>das Kopierprogramm %1 kann nicht gestartet werden</translation>
    </message>
    <message>
        <source>the signature could not be fetched: %1</source>
        <translation>die Signatur konnte nicht geladen werden: %1</translation>
    </message>
    <message>
        <source>%1: a list mode other than 0 is kept only in the recorder&apos;s &quot;CFG.USR&quot;; %2 needs 8 lines or more</source>
        <translation>%1: ein anderer Listenmodus als 0 wird nur in der &quot;CFG.USR&quot; des Rekorders gespeichert; %2 braucht 8 Zeilen oder mehr</translation>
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
        <source>Configuration tool for the Sonvault call recorders.&lt;br&gt;Copyright &amp;copy; %1. All rights reserved.&lt;br&gt;&lt;br&gt;Support: &lt;a href=&quot;mailto:support@%2&quot;&gt;support@%2&lt;/a&gt;&lt;br&gt;Web: &lt;a href=&quot;https://www.%2/&quot;&gt;www.%2&lt;/a&gt;</source>
        <translation>Konfigurationsprogramm für die Sonvault-Gesprächsrekorder.&lt;br&gt;Copyright &amp;copy; %1. Alle Rechte vorbehalten.&lt;br&gt;&lt;br&gt;Support: &lt;a href=&quot;mailto:support@%2&quot;&gt;support@%2&lt;/a&gt;&lt;br&gt;Web: &lt;a href=&quot;https://www.%2/&quot;&gt;www.%2&lt;/a&gt;</translation>
    </message>
</context>
<context>
    <name>TAccountsTab</name>
    <message>
        <source>Edit user list:</source>
        <translation>Benutzer bearbeiten:</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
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
        <source>FTP accounts</source>
        <translation>FTP-Konten</translation>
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
    <name>TFormConnect</name>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Host name or IP address:</source>
        <translation>Hostname oder IP-Adresse:</translation>
    </message>
    <message>
        <source>FTP Port number:</source>
        <translation>FTP-Portnummer:</translation>
    </message>
    <message>
        <source>FTP Username:</source>
        <translation>FTP-Benutzername:</translation>
    </message>
    <message>
        <source>FTP Password:</source>
        <translation>FTP-Passwort:</translation>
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
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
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
        <source>Input %1</source>
        <translation>Eingang %1</translation>
    </message>
    <message>
        <source>Loaded %1 and %2 from %3 at %4</source>
        <translation>%1 und %2 um %4 von %3 geladen</translation>
    </message>
    <message>
        <source>account</source>
        <translation>Konto</translation>
    </message>
    <message>
        <source>accounts</source>
        <translation>Konten</translation>
    </message>
    <message>
        <source>number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>numbers</source>
        <translation>Nummern</translation>
    </message>
    <message>
        <source>Load from %1 cancelled at %2; the local copy is unchanged</source>
        <translation>Laden von %1 um %2 abgebrochen; die lokale Kopie ist unverändert</translation>
    </message>
    <message>
        <source>Load from %1 failed at %2; the local copy is unchanged</source>
        <translation>Laden von %1 um %2 fehlgeschlagen; die lokale Kopie ist unverändert</translation>
    </message>
    <message>
        <source>Saved to %1 at %2</source>
        <translation>Um %2 an %1 gesendet</translation>
    </message>
    <message>
        <source>Save to %1 cancelled at %2; the recorder may be partly updated</source>
        <translation>Senden an %1 um %2 abgebrochen; der Rekorder ist eventuell teilweise aktualisiert</translation>
    </message>
    <message>
        <source>Save to %1 failed at %2</source>
        <translation>Senden an %1 um %2 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>TFormUpdater</name>
    <message>
        <source>This Pellaro was installed by the package manager. Update it through the package manager.</source>
        <translation>Dieses Pellaro wurde mit der Paketverwaltung installiert. Aktualisieren Sie es über die Paketverwaltung.</translation>
    </message>
    <message>
        <source>Software update</source>
        <translation>Software-Update</translation>
    </message>
    <message>
        <source>Check Update</source>
        <translation>Update suchen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Download</source>
        <translation>&amp;Herunterladen</translation>
    </message>
    <message>
        <source>Current version %1</source>
        <translation>Aktuelle Version %1</translation>
    </message>
    <message>
        <source>There is no update available</source>
        <translation>Es ist kein Update verfügbar</translation>
    </message>
    <message>
        <source>The update information could not be verified.</source>
        <translation>Die Update-Information konnte nicht geprüft werden.</translation>
    </message>
    <message>
        <source>There is no update available
%1</source>
        <translation>Es ist kein Update verfügbar
%1</translation>
    </message>
    <message>
        <source>There is an Update available from v%1 to v%2</source>
        <translation>Es ist ein Update von v%1 auf v%2 verfügbar</translation>
    </message>
    <message>
        <source>The update could not be verified and was not installed.</source>
        <translation>Das Update konnte nicht geprüft werden und wurde nicht installiert.</translation>
    </message>
    <message>
        <source>The update could not be installed: %1</source>
        <translation>Das Update konnte nicht installiert werden: %1</translation>
    </message>
</context>
<context>
    <name>TMbButtons</name>
    <message>
        <source>Transport</source>
        <translation>Wiedergabesteuerung</translation>
    </message>
</context>
<context>
    <name>TMessageTab</name>
    <message>
        <source>Message:</source>
        <translation>Ansage:</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Message player</source>
        <translation>Ansage-Wiedergabe</translation>
    </message>
    <message>
        <source>Back 15 seconds</source>
        <translation>15 Sekunden zurück</translation>
    </message>
    <message>
        <source>Play / Pause</source>
        <translation>Wiedergabe / Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Forward 15 seconds</source>
        <translation>15 Sekunden vor</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Recording level</source>
        <translation>Aufnahmepegel</translation>
    </message>
    <message>
        <source>Duration:</source>
        <translation>Dauer:</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Playback position</source>
        <translation>Wiedergabeposition</translation>
    </message>
    <message>
        <source>Playback:</source>
        <translation>Wiedergabe:</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Recording device:</source>
        <translation>Aufnahmegerät:</translation>
    </message>
    <message>
        <source>Recording device</source>
        <translation>Aufnahmegerät</translation>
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
        <source>Default Audio Device</source>
        <translation>Standard-Audiogerät</translation>
    </message>
    <message>
        <source>The recording cannot start: the sound input &quot;%1&quot; is not available or does not record 8000 Hz 16-bit mono sound.</source>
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
</context>
<context>
    <name>TNumbersTab</name>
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
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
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
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
</context>
<context>
    <name>TServerSetupTab</name>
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
</context>
<context>
    <name>main</name>
    <message>
        <source>Configures Sonvault telephone-call recorders.</source>
        <translation>Konfiguriert Sonvault-Gesprächsrekorder.</translation>
    </message>
    <message>
        <source>The recorder&apos;s address for this run.</source>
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
