// An SQLite VFS that passes everything to the default one and fails writes on demand: a
// full disk, an I/O error or a read-only file, with no mount and no file modes (which do not
// stop root). While one exists it is the default VFS, so the code under test needs no hook.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cb::test {

class FaultVfs {
  public:
    enum class Fault {
        none,
        full,       // every write fails with SQLITE_FULL, as on a full disk
        io_error,   // every write fails with SQLITE_IOERR_WRITE
        read_only,  // writes fail with SQLITE_READONLY; new files cannot be created
    };

    FaultVfs() {
        base_ = sqlite3_vfs_find(nullptr);
        if (!base_) throw std::runtime_error("no default SQLite VFS");
        vfs_ = *base_;
        vfs_.zName = "citybus-fault";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &FaultVfs::open;
        if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK)
            throw std::runtime_error("cannot register the fault VFS");
    }
    ~FaultVfs() { sqlite3_vfs_unregister(&vfs_); }
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    void set(Fault fault) { fault_ = fault; }
    // Opens the main database read-only, as SQLite does for a file whose mode forbids writing.
    void set_read_only_file(bool on) { read_only_file_ = on; }
    int failed_writes() const { return failed_writes_; }

  private:
    // Our file object: the methods, then the default VFS's own file right after it.
    struct File {
        sqlite3_file base;
        FaultVfs* owner;
        sqlite3_io_methods methods;  // the real file's, with writes routed through us
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };

    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

    int fault_code() const {
        switch (fault_.load()) {
            case Fault::full:
                return SQLITE_FULL;
            case Fault::io_error:
                return SQLITE_IOERR_WRITE;
            case Fault::read_only:
                return SQLITE_READONLY;
            case Fault::none:
                break;
        }
        return SQLITE_OK;
    }

    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* out_flags) {
        auto* self = static_cast<FaultVfs*>(vfs->pAppData);
        File* ours = of(file);
        ours->base.pMethods = nullptr;
        ours->owner = self;
        const bool main_db = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        if (main_db && self->read_only_file_ && (flags & SQLITE_OPEN_READWRITE)) {
            flags &= ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            flags |= SQLITE_OPEN_READONLY;
        }
        // A read-only directory: files there open, new ones cannot be made.
        if (self->fault_ == Fault::read_only && name && (flags & SQLITE_OPEN_CREATE) &&
            access(name, F_OK) != 0) {
            ++self->failed_writes_;
            errno = EROFS;  // what SQLite reports as the system error
            return SQLITE_CANTOPEN;
        }
        int rc = self->base_->xOpen(self->base_, name, ours->real(), flags, out_flags);
        if (ours->real()->pMethods) {
            ours->methods = *ours->real()->pMethods;
            ours->methods.xClose = &FaultVfs::close;
            ours->methods.xWrite = &FaultVfs::write;
            ours->methods.xTruncate = &FaultVfs::truncate;
            ours->methods.xRead = &FaultVfs::read;
            ours->methods.xSync = &FaultVfs::sync;
            ours->methods.xFileSize = &FaultVfs::file_size;
            ours->methods.xLock = &FaultVfs::lock;
            ours->methods.xUnlock = &FaultVfs::unlock;
            ours->methods.xCheckReservedLock = &FaultVfs::check_reserved_lock;
            ours->methods.xFileControl = &FaultVfs::file_control;
            ours->methods.xSectorSize = &FaultVfs::sector_size;
            ours->methods.xDeviceCharacteristics = &FaultVfs::device_characteristics;
            ours->methods.xShmMap = &FaultVfs::shm_map;
            ours->methods.xShmLock = &FaultVfs::shm_lock;
            ours->methods.xShmBarrier = &FaultVfs::shm_barrier;
            ours->methods.xShmUnmap = &FaultVfs::shm_unmap;
            ours->methods.xFetch = &FaultVfs::fetch;
            ours->methods.xUnfetch = &FaultVfs::unfetch;
            ours->base.pMethods = &ours->methods;
        }
        return rc;
    }

    static sqlite3_file* real(sqlite3_file* f) { return of(f)->real(); }
    static int close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        FaultVfs* self = of(f)->owner;
        if (int rc = self->fault_code(); rc != SQLITE_OK) {
            ++self->failed_writes_;
            return rc;
        }
        return real(f)->pMethods->xWrite(real(f), data, amount, offset);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        FaultVfs* self = of(f)->owner;
        if (int rc = self->fault_code(); rc != SQLITE_OK) return rc;
        return real(f)->pMethods->xTruncate(real(f), size);
    }
    static int read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return real(f)->pMethods->xRead(real(f), data, amount, offset);
    }
    static int sync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
    static int file_size(sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
    }
    static int lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
    static int unlock(sqlite3_file* f, int level) {
        return real(f)->pMethods->xUnlock(real(f), level);
    }
    static int check_reserved_lock(sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    }
    static int file_control(sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
    }
    static int sector_size(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int device_characteristics(sqlite3_file* f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
    }
    static int shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
    }
    static int shm_lock(sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    }
    static void shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int shm_unmap(sqlite3_file* f, int remove) {
        return real(f)->pMethods->xShmUnmap(real(f), remove);
    }
    static int fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
        return real(f)->pMethods->xFetch(real(f), offset, amount, out);
    }
    static int unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), offset, p);
    }

    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    std::atomic<Fault> fault_{Fault::none};
    bool read_only_file_ = false;
    int failed_writes_ = 0;
};

}  // namespace cb::test
