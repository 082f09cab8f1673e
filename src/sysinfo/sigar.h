/*
 * Host-information API: plain C functions over one handle.
 *
 * Every function returns 0 (SIGAR_OK) on success, otherwise a status: the
 * positive errno of the OS call that failed, or one of the layer's own codes
 * below. An out record is written only on success, with two exceptions:
 *  - list and argument records are left released on failure (number 0, data NULL);
 *  - sigar_net_address_to_string empties its buffer before anything else.
 * Every *_destroy is idempotent: it frees data, then sets data to NULL and
 * number and size to 0, so destroying a released record does nothing.
 *
 * Texts are NUL-terminated raw bytes (no escaping, no locale dependence).
 * One mutex per handle is held for the whole of each call, and the layer never
 * calls back into its caller, so that mutex is always the innermost lock.
 */
#ifndef HOSTPROBE_SYSINFO_SIGAR_H
#define HOSTPROBE_SYSINFO_SIGAR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sigar_t sigar_t; /* opaque; one per process */

typedef uint64_t sigar_pid_t;
typedef uint64_t sigar_uint64_t;

#define SIGAR_OK 0
#define SIGAR_ENOTIMPL 20001  /* not implemented on this platform */
#define SIGAR_ENOSAMPLE 20002 /* no CPU time elapsed between two samples */

#define SIGAR_INET6_ADDRSTRLEN 46 /* longest address text, NUL included */

/* Interface flags; the values match Linux's 16-bit ioctl flags. */
#define SIGAR_IFF_UP 0x1
#define SIGAR_IFF_BROADCAST 0x2
#define SIGAR_IFF_DEBUG 0x4
#define SIGAR_IFF_LOOPBACK 0x8
#define SIGAR_IFF_POINTOPOINT 0x10
#define SIGAR_IFF_NOTRAILERS 0x20
#define SIGAR_IFF_RUNNING 0x40
#define SIGAR_IFF_NOARP 0x80
#define SIGAR_IFF_PROMISC 0x100
#define SIGAR_IFF_ALLMULTI 0x200
#define SIGAR_IFF_MULTICAST 0x800

/* File-system types (sigar_file_system_t.type). */
#define SIGAR_FSTYPE_UNKNOWN 0
#define SIGAR_FSTYPE_NONE 1 /* pseudo, virtual or not admitted */
#define SIGAR_FSTYPE_LOCAL_DISK 2
#define SIGAR_FSTYPE_NETWORK 3
#define SIGAR_FSTYPE_RAM_DISK 4
#define SIGAR_FSTYPE_OPTICAL 5

/* Address families of sigar_net_address_t; UNSPEC is 0 so a zeroed address is unset. */
enum { SIGAR_AF_UNSPEC = 0, SIGAR_AF_INET, SIGAR_AF_INET6, SIGAR_AF_LINK };

#define SIGAR_NAME_LEN 256
#define SIGAR_PROC_NAME_LEN 128
#define SIGAR_CPU_TEXT_LEN 128
#define SIGAR_FS_DIR_NAME_LEN 4096
#define SIGAR_FS_DEV_NAME_LEN 1024
#define SIGAR_FS_TYPE_NAME_LEN 64

/* Cumulative CPU time of the whole host, milliseconds. total = sum of the other eight. */
typedef struct sigar_cpu_t {
    sigar_uint64_t user, sys, nice, idle, wait, irq, soft_irq, stolen, total;
} sigar_cpu_t;

/* Each counter's growth between two samples as a fraction of the total growth. */
typedef struct sigar_cpu_perc_t {
    double user, sys, nice, idle, wait, irq, soft_irq, stolen;
    double combined; /* user + sys + nice + wait */
} sigar_cpu_perc_t;

typedef struct sigar_cpu_info_t {
    char vendor[SIGAR_CPU_TEXT_LEN];
    char model[SIGAR_CPU_TEXT_LEN];
    int mhz;
} sigar_cpu_info_t;

typedef struct sigar_cpu_info_list_t {
    unsigned long number, size;
    sigar_cpu_info_t *data;
} sigar_cpu_info_list_t;

/* Bytes. actual_* count reclaimable memory as free; used_percent = actual_used*100/total. */
typedef struct sigar_mem_t {
    sigar_uint64_t total, used, free, actual_used, actual_free;
    double used_percent;
} sigar_mem_t;

typedef struct sigar_swap_t {
    sigar_uint64_t total, used, free; /* bytes */
} sigar_swap_t;

typedef struct sigar_sys_info_t {
    char name[SIGAR_NAME_LEN];
    char version[SIGAR_NAME_LEN];
    char arch[SIGAR_NAME_LEN];
    char machine[SIGAR_NAME_LEN];
    char description[SIGAR_NAME_LEN];
    char patch_level[SIGAR_NAME_LEN];
    char vendor[SIGAR_NAME_LEN];
    char vendor_version[SIGAR_NAME_LEN];
    char vendor_name[SIGAR_NAME_LEN];
    char vendor_code_name[SIGAR_NAME_LEN];
} sigar_sys_info_t;

typedef struct sigar_net_info_t {
    char host_name[SIGAR_NAME_LEN];
    char default_gateway[SIGAR_INET6_ADDRSTRLEN];
    char domain_name[SIGAR_NAME_LEN];
    char primary_dns[SIGAR_INET6_ADDRSTRLEN];
    char secondary_dns[SIGAR_INET6_ADDRSTRLEN];
} sigar_net_info_t;

typedef struct sigar_file_system_t {
    char dir_name[SIGAR_FS_DIR_NAME_LEN];
    char dev_name[SIGAR_FS_DEV_NAME_LEN];
    char type_name[SIGAR_FS_TYPE_NAME_LEN];     /* "local", "network", ... */
    char sys_type_name[SIGAR_FS_TYPE_NAME_LEN]; /* the OS's own type: "ext4", ... */
    int type;                                   /* SIGAR_FSTYPE_* */
} sigar_file_system_t;

typedef struct sigar_file_system_list_t {
    unsigned long number, size;
    sigar_file_system_t *data;
} sigar_file_system_list_t;

/* KiB; used = total - free. */
typedef struct sigar_file_system_usage_t {
    sigar_uint64_t total, free, used, avail;
    double use_percent;
} sigar_file_system_usage_t;

typedef struct sigar_net_address_t {
    int family; /* SIGAR_AF_* */
    union {
        uint32_t in;     /* IPv4, network byte order */
        uint32_t in6[4]; /* IPv6, network byte order */
        unsigned char mac[8];
    } addr;
} sigar_net_address_t;

typedef struct sigar_net_interface_config_t {
    char name[SIGAR_NAME_LEN];
    sigar_net_address_t address;  /* primary IPv4 address, or UNSPEC */
    sigar_net_address_t netmask;  /* its netmask, or UNSPEC */
    sigar_net_address_t address6; /* not filled on Linux: UNSPEC */
    sigar_uint64_t flags;         /* SIGAR_IFF_* */
} sigar_net_interface_config_t;

typedef struct sigar_net_interface_stat_t {
    sigar_uint64_t rx_packets, tx_packets;
    sigar_uint64_t rx_errors, tx_errors;
    sigar_uint64_t rx_dropped, tx_dropped;
    sigar_uint64_t rx_bytes, tx_bytes;
} sigar_net_interface_stat_t;

typedef struct sigar_net_interface_list_t {
    unsigned long number, size;
    char **data;
} sigar_net_interface_list_t;

typedef struct sigar_proc_list_t {
    unsigned long number, size;
    sigar_pid_t *data;
} sigar_proc_list_t;

typedef struct sigar_proc_state_t {
    char name[SIGAR_PROC_NAME_LEN];
    char state; /* 'R', 'S', 'D', 'T', 'Z', 'I', ... */
} sigar_proc_state_t;

typedef struct sigar_proc_args_t {
    unsigned long number, size;
    char **data; /* the program first */
} sigar_proc_args_t;

typedef struct sigar_proc_cpu_t {
    sigar_uint64_t start_time; /* ms since 1970-01-01 UTC */
    sigar_uint64_t user, sys, total; /* ms of CPU time */
    double percent; /* fraction since the previous query of the same process; may exceed 1 */
} sigar_proc_cpu_t;

typedef struct sigar_proc_mem_t {
    sigar_uint64_t size, resident; /* bytes */
} sigar_proc_mem_t;

/* Handle. On failure *out is NULL. */
int sigar_open(sigar_t **out);
int sigar_close(sigar_t *sigar);

/* Processors and CPU time. */
int sigar_cpu_info_list_get(sigar_t *sigar, sigar_cpu_info_list_t *list);
int sigar_cpu_info_list_destroy(sigar_t *sigar, sigar_cpu_info_list_t *list);
int sigar_cpu_get(sigar_t *sigar, sigar_cpu_t *cpu);
/* Pure; SIGAR_ENOSAMPLE (perc untouched) when the total did not grow. */
int sigar_cpu_perc_calculate(sigar_cpu_t *prev, sigar_cpu_t *cur, sigar_cpu_perc_t *perc);

/* Memory. */
int sigar_mem_get(sigar_t *sigar, sigar_mem_t *mem);
int sigar_swap_get(sigar_t *sigar, sigar_swap_t *swap);

/* System identity. */
int sigar_sys_info_get(sigar_t *sigar, sigar_sys_info_t *info);
int sigar_net_info_get(sigar_t *sigar, sigar_net_info_t *info);

/* File systems. */
int sigar_file_system_list_get(sigar_t *sigar, sigar_file_system_list_t *list);
int sigar_file_system_list_destroy(sigar_t *sigar, sigar_file_system_list_t *list);
int sigar_file_system_ping(sigar_t *sigar, sigar_file_system_t *fs);
int sigar_file_system_usage_get(sigar_t *sigar, const char *dir_name,
                                sigar_file_system_usage_t *usage);

/* Network interfaces. */
int sigar_net_interface_list_get(sigar_t *sigar, sigar_net_interface_list_t *list);
int sigar_net_interface_list_destroy(sigar_t *sigar, sigar_net_interface_list_t *list);
int sigar_net_interface_config_get(sigar_t *sigar, const char *name,
                                   sigar_net_interface_config_t *config);
/* Between a list query and that list's destroy, a backend may answer from
 * counters it read with the list, so that one read serves a whole table. */
int sigar_net_interface_stat_get(sigar_t *sigar, const char *name,
                                 sigar_net_interface_stat_t *stat);
/* buf holds SIGAR_INET6_ADDRSTRLEN bytes; it is emptied first. */
int sigar_net_address_to_string(sigar_t *sigar, sigar_net_address_t *address, char *buf);

/* Processes. */
int sigar_proc_list_get(sigar_t *sigar, sigar_proc_list_t *list);
int sigar_proc_list_destroy(sigar_t *sigar, sigar_proc_list_t *list);
int sigar_proc_state_get(sigar_t *sigar, sigar_pid_t pid, sigar_proc_state_t *state);
int sigar_proc_args_get(sigar_t *sigar, sigar_pid_t pid, sigar_proc_args_t *args);
int sigar_proc_args_destroy(sigar_t *sigar, sigar_proc_args_t *args);
int sigar_proc_cpu_get(sigar_t *sigar, sigar_pid_t pid, sigar_proc_cpu_t *cpu);
int sigar_proc_mem_get(sigar_t *sigar, sigar_pid_t pid, sigar_proc_mem_t *mem);

#ifdef __cplusplus
}
#endif

#endif
