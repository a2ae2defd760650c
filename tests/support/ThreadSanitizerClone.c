/* Under ThreadSanitizer only: clang 14's runtime takes every clone() for a
 * fork and rewrites its own state in the child. A clone that shares the
 * parent's memory (CLONE_VM, as QProcess starts its children with vfork
 * semantics) then rewrites the parent's state, and the parent fails the
 * runtime's checks. This clone, linked into each suite and so chosen over
 * the runtime's weak one, hands those clones to the C library untouched, as
 * later runtimes do, and every other one to the runtime. */
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELVORA_THREAD_SANITIZER 1
#endif
#endif

#ifdef KELVORA_THREAD_SANITIZER
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*clone_function)(int (*)(void *), void *, int, void *, ...);

int __interceptor_clone(int (*fn)(void *), void *stack, int flags, void *arg, ...);

int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t *parent_tid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *child_tid = va_arg(rest, pid_t *);
    va_end(rest);
    if (flags & CLONE_VM) {
        clone_function library_clone = (clone_function)dlsym(RTLD_NEXT, "clone");
        return library_clone(fn, stack, flags, arg, parent_tid, tls, child_tid);
    }
    return __interceptor_clone(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
#endif
