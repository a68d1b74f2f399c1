// Writes the smallest ELF file that carries a version note, for tests that need an executable of
// a given version.
#pragma once

#include <QFile>
#include <QString>

#include <cstring>
#include <elf.h>

// An existing file is replaced; one that cannot be opened gives false. Header, names, note and
// section table follow one another without gaps, so each offset is the sum of the sizes before it:
// 64, 98 and 130.
inline bool WriteVersionedElf(const QString& path, uint16_t major, uint16_t minor, uint16_t build, uint16_t revision)
{
    // Sections name themselves by byte offset into this block: 0 is the empty name, ".shstrtab"
    // starts at 1 and, nine characters and a NUL later, the note's name at 11.
    static const char names[] = "\0.shstrtab\0.note.mirentol.version";
    struct
    {
        // The owner's length counts its NUL (8 + 1 = 9), though the field is padded to 12 bytes
        // for the 4-byte alignment of notes. The payload is four 16-bit parts, 8 bytes.
        Elf64_Nhdr header{9, 8, 0x4d56};
        char owner[12] = "MIRENTOL";
        uint16_t parts[4];
    } note;
    note.parts[0] = major;
    note.parts[1] = minor;
    note.parts[2] = build;
    note.parts[3] = revision;

    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_EXEC;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_ehsize = sizeof eh;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 3;
    eh.e_shstrndx = 1;
    const uint64_t namesAt = sizeof eh;
    const uint64_t noteAt = namesAt + sizeof names;
    eh.e_shoff = noteAt + sizeof note;

    Elf64_Shdr sections[3] = {};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesAt;
    sections[1].sh_size = sizeof names;
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_NOTE;
    sections[2].sh_offset = noteAt;
    sections[2].sh_size = sizeof note;

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(reinterpret_cast<const char*>(&eh), sizeof eh);
    file.write(names, sizeof names);
    file.write(reinterpret_cast<const char*>(&note), sizeof note);
    file.write(reinterpret_cast<const char*>(sections), sizeof sections);
    return file.error() == QFile::NoError;
}
