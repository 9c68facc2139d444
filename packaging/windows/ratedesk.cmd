@echo off
rem Starts ratedesk with the addresses of the login service and the job log.
rem Put your office's addresses in place of the placeholders below.
setlocal
set "RATEDESK_LOGIN_URL=https://LOGIN-SERVICE-HOST"
set "RATEDESK_JOBLOG_URL=https://JOBLOG-DATABASE-HOST/"
rem Only if your office gave you a job-log secret: remove "rem " and put it in.
rem set "RATEDESK_JOBLOG_AUTH=SECRET"
cd /d "%~dp0"
start "" "%~dp0ratedesk.exe"
