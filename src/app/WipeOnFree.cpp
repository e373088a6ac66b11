// Every heap block of korvex is overwritten before the C library takes it back.
//
// Why: a password passes through many short-lived buffers on its way (the log-on edit, the
// deciphered and decompressed account text, each parsed line, the clipboard's copy, the text
// conversions of the toolkit). Wiping each of them by hand would miss some, and freed memory
// keeps its bytes until reused, so a dump of a locked or logged-off process would still show
// them. Replacing free() and realloc() here makes every release a wipe: the rest of the
// program and the libraries it loads allocate from the C library as before.
//
// Sanitizer builds bring their own allocator and leave this file out.

#include <malloc.h>
#include <string.h>

extern "C" {

void* __libc_malloc(size_t size) noexcept;
void __libc_free(void* block) noexcept;

void free(void* block) noexcept {
    if (!block)
        return;
    explicit_bzero(block, malloc_usable_size(block));
    __libc_free(block);
}

// Moving a block leaves the old one behind: copy, wipe and free it instead of letting the
// C library release it unwiped.
void* realloc(void* block, size_t size) noexcept {
    if (!block)
        return __libc_malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const size_t old = malloc_usable_size(block);
    if (size <= old)
        return block;
    void* moved = __libc_malloc(size);
    if (!moved)
        return nullptr;
    memcpy(moved, block, old);
    free(block);
    return moved;
}

} // extern "C"
