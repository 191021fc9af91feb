<HTML><HEAD>
<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>
<meta name='description' content='Fotos &amp; mehr'>
<meta name='author' content='Anna&#39;s Team'>
<meta name='date' content='2024-05-01'>
<meta name='revisit' content='After 20 days'>
<meta name='expires' content='NEVER'>
<meta http-equiv='imagetoolbar' content='no'>
<meta name='robots' content='INDEX,FOLLOW'>


<meta name='generator' content='https://www.galvora.example Version 0.1.0.0'>

<TITLE>Meine Seite: Kontakt</TITLE>
<STYLE type=text/css>
h3,div,p,td {FONT-FAMILY: Arial; FONT-SIZE:10pt}
A:link {TEXT-DECORATION: none; color : #ff0000;}
A:visited {TEXT-DECORATION: none; color : #ff0000;}
A:active {TEXT-DECORATION: none; color : #ff0000;}
A:hover {TEXT-DECORATION: underline; color : #ff0000;}
</STYLE>
</HEAD>

<BODY bgColor=#ffffff>
<TABLE id=tabelle bgColor=#ffffff cellSpacing=0 cellPadding=0 width=90% border=0 align=center>
 <TR valign=top> 
<TD bgcolor=#0080FF><img alt='' src='vok/ecke-ol.jpg' hspace=0 vspace=0 align=top></td><TD align=left bgColor=#0080FF colspan=4><a name='oben'></a><font face="Arial"><div align="center"><img src="vok/kopf.jpg"> Meine Seite</div></font></TD><TD bgColor=#0080FF><img alt='' src='vok/ecke-or.jpg' align='right' hspace=0 vspace=0></td></TR>
<TR><td bgcolor=#0080FF></td><TD bgColor=#0080FF vAlign=top>
<TABLE cellPadding=0 cellSpacing=0 width='140 px'>

<tr><TD colSpan=3><A href='index.htm'><FONT face='Arial' size=2 color=#ff0000>Homepage</FONT></A></TD>
</tr>

   <TR>
       <TD bgColor=#0080FF width=8><FONT face='Arial' size=2 color=#ff0000>&#149;</font></TD>
       <TD colSpan=2><A href='01.htm'><FONT face='Arial' size=2 color=#ff0000>Über uns</FONT></A></TD>
   </TR>
   <TR>
       <TD bgColor=#0080FF width=8><FONT face='Arial' size=2 color=#ff0000>&#149;</font></TD>
       <TD colSpan=2><A href='02.htm'><FONT face='Arial' size=2 color=#ff0000>Galerie</FONT></A></TD>
   </TR>
   <TR>
       <TD bgColor=#0080FF width=8><FONT face='Arial' size=2 color=#ff0000>&#149;</font></TD>
       <TD colSpan=2><A href='http://shop.example.org/'><FONT face='Arial' size=2 color=#ff0000>Shop</FONT></A></TD>
   </TR>
<TR> 
  <TD bgColor=#0080FF width=8><FONT color=#ff0000 face='Arial' size=2>&#149;</font></TD> 
  <TD bgColor=#0080FF colSpan=2><FONT color=#ff0000 face='Arial' size=2>Kontakt</FONT></TD> 
</TR> 
   <TR>
       <TD bgColor=#0080FF width=8><FONT face='Arial' size=2 color=#ff0000>&#149;</font></TD>
       <TD colSpan=2><A href='07.htm'><FONT face='Arial' size=2 color=#ff0000>Auktion</FONT></A></TD>
   </TR>
<tr valign=bottom><TD valign=bottom colspan=3 bgColor=#0080FF align=center><br><br><br><br>
</TD></tr>
</TABLE><!-- Menü Ende --></TD>
<td bgColor=#ffffff>&nbsp;&nbsp;</td><!-- Inhalt -->
<TD vAlign=top bgColor=#ffffff><FONT color=#000000 face='Arial' size=2>

<!-- Beginn Inhalt -->
<?php echo 'Hallo'; ?>
<img src="vok/fehlt.jpg">
<!-- Ende Inhalt -->
<br>
</FONT></TD><td bgColor=#ffffff>&nbsp;&nbsp;</td><td width=6 bgColor=#0080FF>&nbsp;</td></TR>
<tr><TD bgColor=#0080FF valign=bottom><img src='vok/ecke-ul.jpg' hspace=0 vspace=0></TD>
<td id=zelle bgColor=#0080FF colspan=4>&nbsp;
<div ID='gvrnav' STYLE='position:absolute;'>
<table bgColor=#0080FF border=0 cellpadding=0 cellspacing=0><tr>
<td><layer ID='nsgvrnav' bgColor=#0080FF STYLE='position:absolute;'><font size=2 face='Arial'><a href='http://shop.example.org/'><FONT color=#ff0000>&lt; Shop</font></a> | <a href='index.htm'><FONT color=#ff0000>Homepage</font></a> | <a href='#oben'><FONT color=#ff0000>oben</font></a> | <a href='07.htm'><FONT color=#ff0000>Auktion &gt;</font></a></font>

</layer></td></tr></table></div></td>
<TD bgColor=#0080FF valign='bottom'><img src='vok/ecke-ur.jpg' align='right' hspace=0 vspace=0></TD>
</TR></TABLE>
<P></P></BODY>
<SCRIPT language='Javascript1.2' src='gvrnav.js' type='text/javascript'></SCRIPT>
<SCRIPT language='Javascript1.2'>
//navposition();
if ((document.all) || (document.layers)){
  setInterval('navposition()', 800);
}
</SCRIPT ></HTML>



<!-- erstellt mit Galvora, Projekt 00000000-0000-4000-8000-0000000000a1 -->
<!-- erstellt mit Galvora -->
