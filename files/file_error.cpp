// Result-code texts: the program's own codes, then the C library's error
// numbers with the program's wording, then the system's own description.
#include "files/file_error.h"

#include <cerrno>

#include "platform/plat_system.h"

// Turns a numeric result code into an English sentence by trying three sources in turn. A static
// table is walked from the top first; it holds the program's own codes and the errno values that
// have a wording here. A code without a row goes to the platform layer for the system's
// description, and if that has none the number itself is put in the text. A null text pointer, not
// the code, marks the table's end, so new rows must go before that last row. Nothing is changed
// between calls.
struct file_error_row {
    int code;
    const char* text; // null ends the table
};

// Own codes in ascending order, then the C library rows keyed by errno.
static const file_error_row FILE_error_table[] = {
    {FILE_ERR_ZIP_OPEN, "We were unable to open a zip file. It may be missing or damaged"},
    {FILE_ERR_ZIP_SHORT_READ, "We were unable to read from a zip file (short-read error). It may be missing or damaged"},
    {FILE_ERR_ZIP_CREATE, "We were unable to create a zip file"},
    {FILE_ERR_ZIP_WRITE, "We were unable to write to a zip file. It may be missing or damaged"},
    {FILE_ERR_ZIP_FORK_TOO_BIG, "We cannot compress a zip file because its source file resource fork is more than 2 GB. The source file is probably damaged"},
    {FILE_ERR_OPEN_READ, "We could not open a file to read from it"},
    {FILE_ERR_NET_RECONNECT, "We were unable to connct to the network due to an internal reconnect error"},
    {FILE_ERR_NET_BAD_STATE, "We wre unable to connect to the network due to a bad state error"},
    {FILE_ERR_NET_NO_CONNECTION, "We could not allocate a connection to the network"},
    {FILE_ERR_NET_WRITE_FILE, "We could not write the incoming file from the web to disk"},
    {FILE_ERR_NET_NO_SERVER, "We could not find the server over the network"},
    {FILE_ERR_ZIP_CORRUPT, "Part of the downloaded zip file is corrupted (the resource fork header is bad)"},
    {FILE_ERR_ZIP_TOO_BIG, "The downloaded archive unpacks to more than the file it holds may take"},
    {FILE_ERR_BAD_SIGNATURE, "The downloaded file does not match its signature"},
    {FILE_ERR_ZIP_NO_FILE, "The downloaded archive does not hold the file to install"},
    {FILE_ERR_ZIP_TWICE, "The downloaded archive holds the file to install more than once"},
    {FILE_ERR_NET_GIVEN_UP, "The file could not be downloaded from any server"},
    {FILE_ERR_ZIP_METHOD, "The downloaded archive uses a compression method this installer does not read"},
    {FILE_ERR_ZIP_ENCRYPTED, "The downloaded archive holds an encrypted file, which this installer does not read"},
    {EPERM, "Operation not permitted. Perhaps you do not have access to a directory or file system"},
    {ENOENT, "No such file or directory"},
    {ESRCH, "No such process"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "Device not configured"},
    {E2BIG, "Argument list too long"},
    {ENOEXEC, "Exec format error"},
    {EBADF, "Bad file descriptor"},
    {ECHILD, "No child processes"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Out of memory"},
    {EACCES, "Permission denied. Perhaps you do not have access to a directory or file system"},
    {EFAULT, "Bad address"},
    {EBUSY, "Device busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Cross-device link"},
    {ENODEV, "Operation not supported by device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {ENOTTY, "Inappropriate ioctl for device"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device. Perhaps your hard drive is full"},
    {ESPIPE, "Illegal seek"},
    {EROFS, "The destination file system is read-only"},
    {EMLINK, "Too many links"},
    {EPIPE, "Broken pipe"},
    {EDOM, "Numerical argument out of domain"},
    {ERANGE, "Result too large"},
    {EDEADLK, "Resource deadlock avoided"},
    {ENAMETOOLONG, "File name too long"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {ENOLCK, "No locks available"},
    {EILSEQ, "Wide character encoding error"},
    {0, nullptr},
};

std::string FILE_error_text(FILE_error code)
{
    // Success leaves before the walk. The table's closing row has code 0 too, but it stands for
    // the end and not for a result.
    if (code == 0)
        return std::string();
    // The text is tested before the code is compared, so the closing row is never made into a
    // string, which its null pointer would not allow. The first row with the code wins: 20013
    // passes the twelve rows of 20001 to 20012 and stops at the next.
    for (const file_error_row* row = FILE_error_table; row->text != nullptr; ++row)
        if (row->code == code)
            return row->text;
    std::string text;
    // The system's text counts when the call answers true; otherwise whatever it left in the
    // string is dropped.
    if (PLAT_errno_text(code, text))
        return text;
    // With 20500, which has no row, the result is "Error code 20500" if the system has no text for
    // it either.
    return "Error code " + std::to_string(code);
}
