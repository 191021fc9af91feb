<HTML><HEAD>
<meta http-equiv='Content-Type' content='text/html; charset=windows-1252'>
<meta name='description' content='Fotos &amp; mehr'>
<meta name='author' content='Anna&#39;s Team'>
<meta name='date' content='2024-05-01'>

<meta name='generator' content='https://www.galvora.example Version 0.1.0.0'>

<TITLE>Meine Seite: Kontakt</TITLE>
</HEAD><BODY bgColor=#ffffff><FONT color=#000000>
<div align=center>Meine &lt;Seite&gt;</div><br>

<!-- Beginn Inhalt -->
<?php echo 'Hallo'; ?>
<img src="vok/fehlt.jpg">
<!-- Ende Inhalt -->






<!-- def15 --><br>
[0] <A href='index.htm' accesskey='0'>Homepage</A><br>
<A href='01.htm'>Über uns</A><br>
<A href='02.htm'>Galerie</A><br>
<A href='http://shop.example.org/'>Shop</A><br>
<!-- def18 -->&nbsp;&gt;Kontakt&lt;<br><A href='07.htm'>Auktion</A><br>

<!-- def16 --><br>[1] <a href='http://shop.example.org/' accesskey='1'>zurück</a><br>[3] <a href='07.htm' accesskey='3'>nächste Seite</a><br>

</font>
<!-- erstellt mit Galvora, Projekt 00000000-0000-4000-8000-0000000000a1 -->
<!-- erstellt mit Galvora -->
