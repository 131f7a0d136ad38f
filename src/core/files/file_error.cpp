// SPDX-License-Identifier: MIT
#include "core/files/file_error.h"

#include <cerrno>

#include "core/support/text_format.h"

namespace kestrin {

namespace {

std::string_view FileErrorPattern(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return "%1을(를) 찾을 수 없습니다.";
        case EACCES:
        case EROFS:
            return "%1 액세스가 거부되었습니다.";
        // Said of an output name held by a folder, and of a picture that is one.
        case EISDIR:
            return "%1은(는) 파일이 아니라 폴더입니다.";
        // Beside the permission bits: a file system that cannot do the step at
        // all, such as a hard link on FAT, or a file marked immutable.
        case EPERM:
            return "%1에 대해서는 이 작업이 허용되지 않습니다.";
        // A rename inside one folder meets this at a mount point on the name.
        case EXDEV:
            return "%1을(를) 다른 파일 시스템으로 옮기거나 연결할 수 없습니다.";
        case ENAMETOOLONG:
            return "%1의 이름이나 경로가 너무 깁니다.";
        // The process's file-size limit, or the file system's own (4 GiB on FAT).
        case EFBIG:
            return "%1이(가) 허용되는 최대 파일 크기를 넘습니다.";
        case ENOTDIR:
        case EINVAL:
        case ELOOP:
            return "%1에 잘못된 경로가 있습니다.";
        case EMFILE:
        case ENFILE:
            return "열려 있는 파일이 너무 많아서 %1을(를) 열 수 없습니다.";
        case ENOSPC:
        case EDQUOT:
            return "%1을(를) 액세스하는 동안 디스크가 꽉 찼습니다.";
        case EIO:
            return "%1을(를) 액세스하는 동안 하드웨어 입/출력(I/O) 오류가 보고되었습니다.";
        case EBADF:
            return "잘못된 파일 핸들이 %1과(와) 연결되어 있습니다.";
        case ESPIPE:
            return "%1에서 찾지 못했습니다.";
        case ETXTBSY:
        case EBUSY:
            return "%1을(를) 액세스하는 동안 공유 위반이 발생했습니다.";
        case ENOLCK:
        case EDEADLK:
            return "%1을(를) 액세스하는 동안 잠금 위반이 발생했습니다.";
        default:
            return "%1을(를) 액세스하는 동안 알 수 없는 오류가 발생했습니다.";
    }
}

}  // namespace

std::string FileErrorText(int errorNumber, const std::string& path) {
    return FormatText(FileErrorPattern(errorNumber), {path});
}

std::string SpecialFileText(const std::string& path) {
    return FormatText("%1은(는) FIFO, 장치 또는 소켓이므로 파일로 바꿀 수 없습니다.", {path});
}

}  // namespace kestrin
