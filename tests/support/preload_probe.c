// A library that the font measuring tests name in LD_PRELOAD: once loaded,
// it stands in the process's maps under its file name.
int kestovar_preload_probe(void)
{
    return 1;
}
