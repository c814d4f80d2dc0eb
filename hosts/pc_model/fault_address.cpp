// Hosts without a PC's code segment give each fault its site's place in its
// module, the same on every run.
#include "host/fault_address.h"

CodeAddress FaultAddress(const ErrorSite& site, const void*) {
    return {site.module->segment, site.offset};
}
