/*
 * Reads a four-part version out of an ELF file by walking its section headers with positioned
 * reads, without loading or running the file. ReadFileVersionParts opens the file and hands the
 * descriptor to ReadNote, which looks for the section by name and checks the note in it.
 * ExecutableVersion does the same for the running program and keeps the answer in statics that a
 * mutex guards.
 */
#include "FileVersion.h"

#include "ProgramInfo.h"
#include "RegularFile.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

namespace Platform
{
namespace
{
constexpr char kNoteSection[] = ".note.mirentol.version";
constexpr char kNoteOwner[] = "MIRENTOL";
constexpr uint32_t kNoteType = 0x4d56;

// Fills the whole buffer or fails: a short read is continued at the advanced offset, while the end
// of the file or an error gives false.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0)
    {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Finds the version note among the section headers of a 64-bit little-endian ELF file.
bool ReadNote(int fd, FileVersionParts& parts)
{
    Elf64_Ehdr eh;
    if (!ReadAt(fd, 0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096 || eh.e_shstrndx >= eh.e_shnum)
        return false;
    Elf64_Shdr names;
    if (!ReadAt(fd, eh.e_shoff + uint64_t(eh.e_shstrndx) * sizeof(Elf64_Shdr), &names, sizeof names))
        return false;
    for (unsigned i = 0; i < eh.e_shnum; ++i)
    {
        Elf64_Shdr sh;
        if (!ReadAt(fd, eh.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr), &sh, sizeof sh))
            return false;
        char name[sizeof kNoteSection] = {};
        // The comparison includes the terminating null, so a longer name that only begins alike
        // does not match. Near the end of the name table fewer bytes are read, and the rest of the
        // buffer stays zero.
        if (sh.sh_name >= names.sh_size || sh.sh_type == SHT_NOBITS ||
            !ReadAt(fd, names.sh_offset + sh.sh_name, name, std::min<uint64_t>(sizeof name, names.sh_size - sh.sh_name)) ||
            std::memcmp(name, kNoteSection, sizeof kNoteSection) != 0)
            continue;
        // Mirrors the note's bytes in the file: a 12-byte header, the owner (9 bytes with its
        // null, padded to 12) and four 16-bit numbers, 32 bytes in all.
        struct
        {
            Elf64_Nhdr header;
            char owner[12];
            uint16_t parts[4];
        } note;
        if (sh.sh_size < sizeof note || !ReadAt(fd, sh.sh_offset, &note, sizeof note) ||
            note.header.n_namesz != sizeof kNoteOwner || note.header.n_descsz != sizeof note.parts ||
            note.header.n_type != kNoteType || std::memcmp(note.owner, kNoteOwner, sizeof kNoteOwner) != 0)
            return false;
        parts.major = note.parts[0];
        parts.minor = note.parts[1];
        parts.build = note.parts[2];
        parts.revision = note.parts[3];
        return true;
    }
    return false;
}
} // namespace

bool ReadFileVersionParts(const QString& path, FileVersionParts& parts)
{
    parts = FileVersionParts();
    if (path.isEmpty())
        return false;
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    FileVersionParts read;
    const bool found = ReadNote(fd, read);
    ::close(fd);
    if (found)
        parts = read;
    return found;
}

FileVersionParts ExecutableVersion()
{
    static QMutex mutex;
    static QString cachedPath;
    static FileVersionParts cached;
    const QString path = ExecutablePath();
    QMutexLocker lock(&mutex);
    if (path != cachedPath)
    {
        ReadFileVersionParts(path, cached);
        cachedPath = path;
    }
    return cached;
}
} // namespace Platform
