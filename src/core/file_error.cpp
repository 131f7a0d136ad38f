/*
 * Turns an error number into a Korean sentence naming the path: a switch picks a pattern shared by
 * related errors, and FormatText puts the path in. The number comes as an argument, not from
 * errno, so callers can clean up before asking for the text.
 */
#include "core/file_error.h"

#include <cerrno>

#include "core/text_format.h"

namespace kestrin {

namespace {

// The view refers to string literals, so it stays valid after the return.
std::string_view FileErrorPattern(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return "%1을(를) 찾을 수 없습니다.";
        case EACCES:
        case EPERM:
        case EROFS:
        // Writing over a folder: the platform this tool grew up on calls it a denial.
        case EISDIR:
            return "%1 액세스가 거부되었습니다.";
        case ENAMETOOLONG:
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
        // Reachable without any file lock: a commit's flock on the folder can fail with ENOLCK.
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

}  // namespace kestrin
