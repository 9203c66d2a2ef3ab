// An online-service library that lacks the get-update-information entry.
extern "C" __attribute__((visibility("default"))) int dornolsop_init(const char *)
{
    return 0;
}
