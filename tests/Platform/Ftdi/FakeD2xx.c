/* A stand-in for the vendor's D2XX library with the eight functions the program looks for (built a second time
   without FT_Purge). Nothing here is called: loading only looks the names up. */

int FT_OpenEx(void) { return 0; }
int FT_Close(void) { return 0; }
int FT_Read(void) { return 0; }
int FT_Write(void) { return 0; }
int FT_CreateDeviceInfoList(void) { return 0; }
int FT_GetDeviceInfoList(void) { return 0; }
int FT_GetQueueStatus(void) { return 0; }
#ifndef LEAVE_OUT_PURGE
int FT_Purge(void) { return 0; }
#endif
