/*
 * Sends receipt bytes unfiltered to a CUPS queue and lists the print queues of the system. Writes
 * share one job: the first creates it and opens its document, later ones stream into that
 * document, and Fechar finishes it. FJob above zero means that a job is open, and the steps of a
 * job have to follow each other in that order on the default CUPS connection.
 */
#include "printing/device/internal/Portas.h"

#include <cups/cups.h>

namespace Kestro::PDV::Impressao::Interno {

namespace {

// Holds the text of the latest CUPS failure, so it has to be read before another CUPS request
// replaces it.
QString UltimoErroCups() { return QString::fromUtf8(cupsLastErrorString()); }

// A raw CUPS job: the bytes reach the printer as they are, without filters.
// The job opens with the first write and is closed (queued as complete) when
// the port closes, as the spooler's document of the original platform.
class TPortaCups final : public IPortaFisica {
public:
    explicit TPortaCups(QString fila) : FFila(std::move(fila)) {}
    // A port destroyed without Fechar, for example after a failed write, drops its half-sent job
    // instead of completing it.
    ~TPortaCups() override {
        if (FJob > 0) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, FFilaBytes.constData(), FJob, 0);
            FJob = 0;
        }
    }

    // Contacts no printer: an unknown queue name only shows up as an error at the first write.
    void Abrir() override { FFilaBytes = FFila.toUtf8(); }

    void Fechar() override {
        if (FJob <= 0)
            return;
        const int job = FJob;
        // Cleared before finishing, so that after a failed finish neither a second Fechar nor the
        // destructor acts on the job again.
        FJob = 0;
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, FFilaBytes.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
            throw EKacDevice(QStringLiteral("Erro ao concluir o trabalho %1 na fila RAW:%2: %3")
                                 .arg(job)
                                 .arg(FFila, UltimoErroCups()));
    }

    void Escrever(const QByteArray& dados, int) override {
        if (FJob <= 0)
            IniciarTrabalho();
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.constData(), static_cast<size_t>(dados.size())) !=
            HTTP_STATUS_CONTINUE)
            throw EKacDevice(QStringLiteral("Erro ao enviar dados para a fila RAW:%1: %2").arg(FFila, UltimoErroCups()));
    }

    QByteArray Ler(int, int) override {
        throw EKacDevice(QStringLiteral("A fila RAW:%1 não permite leitura").arg(FFila));
    }
    void Limpar() override {}

private:
    void IniciarTrabalho() {
        FJob = cupsCreateJob(CUPS_HTTP_DEFAULT, FFilaBytes.constData(), "Kestro PDV", 0, nullptr);
        if (FJob <= 0)
            throw EKacDevice(QStringLiteral("Erro ao criar trabalho na fila RAW:%1: %2").arg(FFila, UltimoErroCups()));
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, FFilaBytes.constData(), FJob, "Kestro PDV", CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            // The job already exists in the queue without a document. Cancelling it and clearing
            // FJob lets the next write start with a new job.
            cupsCancelJob2(CUPS_HTTP_DEFAULT, FFilaBytes.constData(), FJob, 0);
            FJob = 0;
            throw EKacDevice(QStringLiteral("Erro ao iniciar trabalho na fila RAW:%1: %2").arg(FFila, UltimoErroCups()));
        }
    }

    QString FFila;
    QByteArray FFilaBytes;
    int FJob = 0;
};

} // namespace

std::unique_ptr<IPortaFisica> CriarPortaCups(const QString& fila) { return std::make_unique<TPortaCups>(fila); }

} // namespace Kestro::PDV::Impressao::Interno

namespace Kestro::PDV::Impressao {

QStringList ListarImpressorasSistema() {
    cups_dest_t* destinos = nullptr;
    const int quantidade = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
    QStringList nomes;
    for (int i = 0; i < quantidade; ++i) {
        QString nome = QString::fromUtf8(destinos[i].name);
        if (destinos[i].instance) nome += QLatin1Char('/') + QString::fromUtf8(destinos[i].instance);
        nomes << nome;
    }
    // The names were converted into QStrings of their own, so the CUPS array can be freed before
    // the list is sorted and returned.
    cupsFreeDests(quantidade, destinos);
    nomes.sort(Qt::CaseInsensitive);
    return nomes;
}

} // namespace Kestro::PDV::Impressao
