#include <atsms/GSMModem.h>
