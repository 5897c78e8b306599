// Program entry of the installer.
int main(int, char**)
{
    return 0;
}
