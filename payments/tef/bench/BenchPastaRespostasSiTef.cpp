// Cost of reading the SiTef working folder as every start-up check does (not
// a test: run it by hand). The folder filled with N confirmed card payment
// responses, as a terminal leaves them after N card sales, then read as the
// checks read it (every "Kac_*.tef" loaded into a list of its own) five
// times; the median, and the same after the folder was kept bounded (the
// confirmed responses older than the retention moved to the dated archive).
//
//   build/dev/bin/kestro_payments_tef_pasta_bench [--respostas N] [--retencao-dias D]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "payments/tef/RespostaTEF.h"
#include "payments/tef/RespostasTEF.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::TEF;

namespace {

int Argumento(const QStringList& args, const QString& nome, int padrao) {
    const qsizetype i = args.indexOf(nome);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : padrao;
}

// A confirmed debit response of sale n, `dias` days old, with its copies.
TKacTEFRespCliSiTef Resposta(int n, int dias) {
    TKacTEFRespCliSiTef r;
    const QDateTime momento = QDateTime::currentDateTime().addDays(-dias).addSecs(-n);
    const QString documento = QString::number(100000000000LL + n);
    r.Conteudo.GravaInformacao(899, 100, QStringLiteral("CRT"));
    r.Conteudo.GravaInformacao(899, 102, documento);
    r.Conteudo.GravaInformacao(899, 103, QStringLiteral("5580"));
    r.Conteudo.GravaInformacao(899, 105, QStringLiteral("True"));
    r.Conteudo.GravaDataHora(899, 106, momento);
    r.Conteudo.GravaInformacao(899, 107, documento);
    r.Conteudo.GravaInformacao(899, 110, QStringLiteral("2"));
    r.Conteudo.GravaInformacao(899, 500, QStringLiteral("1"));
    r.Conteudo.GravaInformacao(100, 0, QStringLiteral("0200"));
    r.Conteudo.GravaInformacao(105, 0, momento.toString(QStringLiteral("yyyyMMddHHmmss")));
    r.Conteudo.GravaInformacao(156, 0, QStringLiteral("REDE"));
    r.Conteudo.GravaInformacao(134, 0, QString::number(100000 + n));
    r.Conteudo.GravaInformacao(135, 0, QStringLiteral("AUT777"));
    r.Conteudo.GravaInformacao(161, 0, QStringLiteral("1"));
    r.Conteudo.GravaInformacao(133, 0, QStringLiteral("SITEF") + QString::number(100000 + n));
    QString cliente, loja;
    for (int linha = 0; linha < 20; ++linha) {
        cliente += QStringLiteral("VIA CLIENTE LINHA %1 ................\n").arg(linha);
        loja += QStringLiteral("VIA LOJA LINHA %1 ...................\n").arg(linha);
    }
    r.Conteudo.GravaInformacao(121, 0, cliente);
    r.Conteudo.GravaInformacao(122, 0, loja);
    r.Conteudo.GravaInformacao(950, 0, QStringLiteral("01027058000191"));
    r.Conteudo.GravaInformacao(951, 0, QStringLiteral("01"));
    r.Conteudo.GravaInformacao(952, 0, QStringLiteral("AUT777"));
    r.ConteudoToProperty();
    r.SetCNFEnviado(true);
    return r;
}

// The median of five reads of the folder, in milliseconds.
double LerPasta(const QString& pasta, int& carregadas) {
    std::vector<double> tempos;
    for (int i = 0; i < 5; ++i) {
        TKacTEFAPIRespostas lista([] { return std::make_unique<TKacTEFRespCliSiTef>(); }, pasta, false, false);
        QElapsedTimer relogio;
        relogio.start();
        lista.CarregarRespostasDoDiretorioTrabalho();
        tempos.push_back(relogio.nsecsElapsed() / 1e6);
        carregadas = lista.Count();
    }
    std::sort(tempos.begin(), tempos.end());
    return tempos[2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int quantidade = Argumento(args, QStringLiteral("--respostas"), 40000);
    const int retencao = Argumento(args, QStringLiteral("--retencao-dias"), 30);
    const QString pasta =
        Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-pasta-tef")) + QStringLiteral("/TEF/COMERCIAL/");
    QDir().mkpath(pasta);
    // One sale in 400 a day over the responses: the oldest are months old.
    for (int n = 0; n < quantidade; ++n) {
        TKacTEFRespCliSiTef r = Resposta(n, n / 400);
        r.SetArqBackup(pasta + NomeArquivoResposta(n < 999 ? n : n + 1));
        GravarConteudoResposta(r);
        // Marked as confirmed on the day of its sale.
        QFile arquivo(r.ArqBackup());
        if (arquivo.open(QIODevice::ReadWrite))
            (void)arquivo.setFileTime(r.LeInformacao(899, 106).AsTimeStamp(), QFileDevice::FileModificationTime);
    }
    int carregadas = 0;
    const double antes = LerPasta(pasta, carregadas);
    std::printf("%d responses: read in %.1f ms (median of 5), %d loaded\n", quantidade, antes, carregadas);
    const TArquivamentoRespostasTEF arquivadas = ArquivarRespostasConfirmadas(pasta, retencao);
    const double depois = LerPasta(pasta, carregadas);
    std::printf("kept bounded (%d days): %d moved to %s, read in %.1f ms, %d loaded\n", retencao, arquivadas.Movidas,
                qPrintable(arquivadas.Pasta), depois, carregadas);
    return 0;
}
