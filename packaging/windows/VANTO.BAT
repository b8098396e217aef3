@echo off
rem VANTO.BAT: the BBS starts the door through this file, in the node's directory
rem (where it writes DOOR32.SYS), with the node number, and M for message areas:
rem     C:\BBS\DOORS\VANTO\VANTO.BAT *N      the caller picks a file area
rem     C:\BBS\DOORS\VANTO\VANTO.BAT *N M    the caller picks a message area
rem Every word is passed on to the door (%*).

rem RA's system directory, where CONFIG.RA is, unless the BBS or Windows sets RA.
if not defined RA set RA=C:\RA

rem The caller's line: FOSSIL port 0 (MODEM.RA's port byte 1) is the line that the
rem DOOR32.SYS in the node's directory names.
set VANTO_PORT0=door32:DOOR32.SYS

rem For EleBBS: the door hands back the area alone (FILEMENU /F=17), because EleBBS's
rem switch parser loses areas handed back with their group (/FG=3 /F=17). RA itself
rem takes either form; take this line out there to hand back the group as well.
set VANTO_HANDBACK=area

"%~dp0vanto.exe" %*
