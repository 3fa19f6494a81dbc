@echo off
rem Try Rectiq without a CAD application: simcad-server.exe, a simulated CAD application, opens
rem the sample drawing (a photo of a sheet taken at an angle, inserted turned, its outline traced),
rem and rectiq.exe starts beside it with that application as its target.
rem
rem The server registers the ProgID Rectiq.SimCAD for the current user (no real product's; an
rem existing registration is never overwritten). To remove it afterwards:
rem   reg delete HKCU\Software\Classes\Rectiq.SimCAD /f
setlocal
cd /d "%~dp0"

rem This folder's own copy of the tool: its settings, its output folder IMAGE and its target list
rem stay here, apart from those of the rectiq.exe you use with your CAD application.
copy /y "..\rectiq.exe" "rectiq.exe" >nul
copy /y "..\imageSize.lsp" "imageSize.lsp" >nul
if not exist rectiq.ini (
  rem At the top right of the screen, beside the drawing window at the top left.
  >rectiq.ini echo [Form]
  >>rectiq.ini echo Left=10000
  >>rectiq.ini echo Top=0
  >>rectiq.ini echo [TargetCAD]
  >>rectiq.ini echo ProgID=Rectiq.SimCAD
  >>rectiq.ini echo Name=SimCAD ^(try^)
)

start "" simcad-server.exe --progid Rectiq.SimCAD --register --scene sample-scene.json --journal simcad-journal.txt
start "" rectiq.exe
