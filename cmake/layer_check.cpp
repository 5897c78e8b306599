// The program of a layer check: it links one folder's library whole with the
// folders below it, so a call up the order is an undefined reference.
int main()
{
    return 0;
}
