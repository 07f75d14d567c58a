/* A stand-in for a disc's game: it writes down what it finds of its CD, as a
   game of the time would look for it, into C:\probe-report.txt. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    char label[MAX_PATH] = "", fs[64] = "", self[MAX_PATH] = "", cwd[MAX_PATH] = "", data[256] = "";
    DWORD serial = 0, longest = 0, flags = 0, drives = GetLogicalDrives();
    char rootDrives[64] = "";
    FILE* in;
    FILE* out;
    int i;

    GetVolumeInformationA("D:\\", label, sizeof label, &serial, &longest, &flags, fs, sizeof fs);
    GetModuleFileNameA(NULL, self, sizeof self);
    GetCurrentDirectoryA(sizeof cwd, cwd);
    in = fopen("D:\\PROBE.TXT", "r");
    if (in) {
        if (!fgets(data, sizeof data, in))
            data[0] = 0;
        data[strcspn(data, "\r\n")] = 0;
        fclose(in);
    }
    /* A drive that shows the whole Linux file system has /proc and /etc. */
    for (i = 0; i < 26; ++i) {
        char probe[16];
        if (!(drives & (1u << i)))
            continue;
        sprintf(probe, "%c:\\proc\\self", 'A' + i);
        if (GetFileAttributesA(probe) != INVALID_FILE_ATTRIBUTES) {
            char name[4] = { (char)('A' + i), ':', ' ', 0 };
            strcat(rootDrives, name);
        }
    }
    out = fopen("C:\\probe-report.txt", "w");
    if (!out)
        return 2;
    fprintf(out, "type=%u\nlabel=%s\nserial=%08lx\nself=%s\ncwd=%s\ndata=%s\nrootdrives=%s\nbits=%d\n",
            GetDriveTypeA("D:\\"), label, (unsigned long)serial, self, cwd, data, rootDrives,
            (int)(sizeof(void*) * 8));
    fclose(out);
    return 0;
}
