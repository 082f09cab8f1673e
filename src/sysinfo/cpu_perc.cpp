// sigar_cpu_perc_calculate: shares of CPU time between two samples. Pure
// arithmetic, shared by every backend.
#include "sysinfo/sigar.h"

#include <cerrno>

namespace {

// Some kernels let single counters (iowait above all) step backwards; such a
// step counts as no growth rather than as a negative share.
sigar_uint64_t growth(sigar_uint64_t before, sigar_uint64_t after) {
    return after > before ? after - before : 0;
}

double share(sigar_uint64_t before, sigar_uint64_t after, double totalGrowth) {
    return static_cast<double>(growth(before, after)) / totalGrowth;
}

}  // namespace

extern "C" int sigar_cpu_perc_calculate(sigar_cpu_t* prev, sigar_cpu_t* cur,
                                        sigar_cpu_perc_t* perc) {
    if (prev == nullptr || cur == nullptr || perc == nullptr) {
        return EINVAL;
    }
    if (cur->total <= prev->total) {
        return SIGAR_ENOSAMPLE;
    }
    const double total = static_cast<double>(cur->total - prev->total);
    perc->user = share(prev->user, cur->user, total);
    perc->sys = share(prev->sys, cur->sys, total);
    perc->nice = share(prev->nice, cur->nice, total);
    perc->idle = share(prev->idle, cur->idle, total);
    perc->wait = share(prev->wait, cur->wait, total);
    perc->irq = share(prev->irq, cur->irq, total);
    perc->soft_irq = share(prev->soft_irq, cur->soft_irq, total);
    perc->stolen = share(prev->stolen, cur->stolen, total);
    perc->combined = perc->user + perc->sys + perc->nice + perc->wait;
    return SIGAR_OK;
}
