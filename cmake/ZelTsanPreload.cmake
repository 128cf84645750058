# GIO loads its TLS and proxy modules (and with them GnuTLS and libproxy), unloads them and
# loads them again, while ThreadSanitizer stops a process when a library that tests/tsan.supp
# ignores with called_from_lib goes away. Programs of a ThreadSanitizer build therefore run with
# those modules preloaded, which keeps them for the process's life: CTest sets
# ZEL_TSAN_PRELOAD as LD_PRELOAD for each test, and scripts/check-threads reads it from
# tsan-preload.txt for the demo and the receiver emulator.
set(ZEL_TSAN_PRELOAD "")
if(ZEL_TSAN)
    pkg_get_variable(zel_gio_module_dir gio-2.0 giomoduledir)
    find_library(ZEL_GNUTLS_LIBRARY NAMES gnutls)
    foreach(library ${ZEL_GNUTLS_LIBRARY} ${zel_gio_module_dir}/libgiognutls.so
                    ${zel_gio_module_dir}/libgiolibproxy.so)
        if(EXISTS ${library})
            list(APPEND ZEL_TSAN_PRELOAD ${library})
        endif()
    endforeach()
    string(REPLACE ";" ":" ZEL_TSAN_PRELOAD "${ZEL_TSAN_PRELOAD}")
    file(WRITE ${PROJECT_BINARY_DIR}/tsan-preload.txt "${ZEL_TSAN_PRELOAD}\n")
endif()
