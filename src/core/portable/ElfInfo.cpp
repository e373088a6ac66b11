/*
 * Reads an ELF file's header, then its program headers, and collects the interpreter text and the
 * dynamic section's SONAME and NEEDED names. Dynamic entries hold only string-table offsets, so
 * FileOffset turns the DT_STRTAB address into a file position through the PT_LOAD segments, and
 * TextAt reads each name there.
 */
#include "core/portable/ElfInfo.h"

#include <QFile>

#include <cstring>
#include <vector>

#include <elf.h>

namespace kv {
namespace {

// Reads `size` bytes at `offset` into `target`; false on a short read.
bool ReadAt(QFile& file, quint64 offset, void* target, qint64 size) {
    return file.seek(qint64(offset)) && file.read(static_cast<char*>(target), size) == size;
}

// The file offset of a virtual address, through the loadable segments that map it.
std::optional<quint64> FileOffset(const std::vector<Elf64_Phdr>& headers, quint64 address) {
    // A segment maps addresses from p_vaddr up to p_vaddr + p_filesz; e.g. p_vaddr 0x400000,
    // p_offset 0x1000 and address 0x400200 give offset 0x1200.
    for (const Elf64_Phdr& h : headers) {
        if (h.p_type == PT_LOAD && address >= h.p_vaddr && address < h.p_vaddr + h.p_filesz)
            return address - h.p_vaddr + h.p_offset;
    }
    return std::nullopt;
}

// A NUL-terminated text of at most 4096 bytes at `offset`.
QString TextAt(QFile& file, quint64 offset) {
    if (!file.seek(qint64(offset)))
        return QString();
    // A text with no NUL in the first 4096 bytes read, including one cut off by the end of file,
    // gives an empty string.
    const QByteArray bytes = file.read(4096);
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? QString() : QString::fromUtf8(bytes.left(end));
}

} // namespace

std::optional<TElfInfo> ReadElfInfo(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Elf64_Ehdr header;
    // Only a 64-bit little-endian image whose program header size matches Elf64_Phdr passes; the
    // 4096 cap bounds the vector allocated next.
    if (!ReadAt(file, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 4096)
        return std::nullopt;
    std::vector<Elf64_Phdr> headers(header.e_phnum);
    if (!headers.empty() && !ReadAt(file, header.e_phoff, headers.data(), qint64(headers.size() * sizeof(Elf64_Phdr))))
        return std::nullopt;

    TElfInfo info;
    for (const Elf64_Phdr& h : headers) {
        if (h.p_type == PT_INTERP)
            info.Interpreter = TextAt(file, h.p_offset);
        // A dynamic segment above 1 MiB is skipped rather than read.
        if (h.p_type != PT_DYNAMIC || h.p_filesz > (1u << 20))
            continue;
        std::vector<Elf64_Dyn> entries(h.p_filesz / sizeof(Elf64_Dyn));
        // A dynamic segment shorter than one entry, or a short read, fails the whole file.
        if (entries.empty() || !ReadAt(file, h.p_offset, entries.data(), qint64(entries.size() * sizeof(Elf64_Dyn))))
            return std::nullopt;
        // The names are offsets into the string table, whose address comes with them.
        std::optional<quint64> strings;
        for (const Elf64_Dyn& e : entries) {
            if (e.d_tag == DT_STRTAB)
                strings = FileOffset(headers, e.d_un.d_ptr);
        }
        if (!strings)
            return std::nullopt;
        for (const Elf64_Dyn& e : entries) {
            // Entries after DT_NULL are ignored; with several DT_SONAME entries the last one wins.
            if (e.d_tag == DT_NULL)
                break;
            if (e.d_tag == DT_SONAME)
                info.Soname = TextAt(file, *strings + e.d_un.d_val);
            else if (e.d_tag == DT_NEEDED)
                info.Needed << TextAt(file, *strings + e.d_un.d_val);
        }
    }
    return info;
}

} // namespace kv
