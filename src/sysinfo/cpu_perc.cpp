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

double share(sigar_uint64_t before, sigar_uint64_t after, double divisor) {
    return static_cast<double>(growth(before, after)) / divisor;
}

// A counter that stepped back lowers the total's growth below the sum of the
// others' growth; dividing by the larger of the two keeps every share in 0..1
// and their sum at most 1.
double divisorOf(const sigar_cpu_t& prev, const sigar_cpu_t& cur) {
    const sigar_uint64_t parts[][2] = {
        {prev.user, cur.user}, {prev.sys, cur.sys},           {prev.nice, cur.nice},
        {prev.idle, cur.idle}, {prev.wait, cur.wait},         {prev.irq, cur.irq},
        {prev.soft_irq, cur.soft_irq}, {prev.stolen, cur.stolen},
    };
    double partsGrowth = 0.0;
    for (const auto& part : parts) {
        partsGrowth += static_cast<double>(growth(part[0], part[1]));
    }
    const double totalGrowth = static_cast<double>(cur.total - prev.total);
    return partsGrowth > totalGrowth ? partsGrowth : totalGrowth;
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
    const double divisor = divisorOf(*prev, *cur);
    perc->user = share(prev->user, cur->user, divisor);
    perc->sys = share(prev->sys, cur->sys, divisor);
    perc->nice = share(prev->nice, cur->nice, divisor);
    perc->idle = share(prev->idle, cur->idle, divisor);
    perc->wait = share(prev->wait, cur->wait, divisor);
    perc->irq = share(prev->irq, cur->irq, divisor);
    perc->soft_irq = share(prev->soft_irq, cur->soft_irq, divisor);
    perc->stolen = share(prev->stolen, cur->stolen, divisor);
    perc->combined = perc->user + perc->sys + perc->nice + perc->wait;
    return SIGAR_OK;
}
