// Stand-ins for a database client library under a file name of its own (STUB_CLIENT) and for a
// driver linked with it, whose own code calls the library's function.
extern "C" {
#ifdef STUB_CLIENT
__attribute__((visibility("default"))) int mysql_set_server_option(void*, int option)
{
    // Tells the stand-in from every other library of that function.
    return 4200 + option;
}
#else
int mysql_set_server_option(void* connection, int option);
__attribute__((visibility("default"))) int StubDriverSwitch(void* connection, int option)
{
    return mysql_set_server_option(connection, option);
}
#endif
}
