// Sends one request nobody waits for and quits at once, as the client does
// with its last play report.
#include "platform/net/HttpClient.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    QCoreApplication app(argc, argv);
    platform::HttpClient::getAsync(QString::fromLocal8Bit(argv[1]));
    return 0;
}
