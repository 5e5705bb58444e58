// The PC services over this folder's modules, and the layer's ends.
#ifndef PC_WIN32_SERVICES_H
#define PC_WIN32_SERVICES_H

// The reveal's pace in cells a second (0 for none).
void setUpServices(int pace);

#endif
