/*
 * Gives the tests a log reader, generated pictures, automatic answers to message dialogs and a
 * store that fails after committing. The log reader remembers a starting length and returns what
 * came later, while the dialog answerer works from a timer, so it needs a running event loop to
 * act.
 */
#include "checkout/entrada/tests/JanelasTeste.h"

#include <QDialog>
#include <QLabel>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "foundation/database/ErroBanco.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Dialogo.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Teste {

namespace {

// The static initializer starts the logger once, on the first call; later calls return the same
// path, so all log readers in the process share one file.
QString ArquivoLog() {
    static const QString Arquivo = [] {
        Infraestrutura::TConfiguracaoLogRotativo c;
        c.Pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-log"));
        c.Modulo = QStringLiteral("entrada_tests");
        Infraestrutura::IniciarLoggerPDV(c);
        return Infraestrutura::LoggerPDV().NomeArquivo(0);
    }();
    return Arquivo;
}

// A file that cannot be opened reads as empty text, the same as a log with nothing in it.
QString LerLog() {
    QFile f(ArquivoLog());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// The start is counted in characters of the decoded text, not in bytes, which is the unit mid()
// uses in Novo().
TLogTeste::TLogTeste() : FInicio(LerLog().size()) {}

QString TLogTeste::Novo() const { return LerLog().mid(FInicio); }

QByteArray ImagemPNG(int largura, int altura, Qt::GlobalColor cor) {
    QImage imagem(largura, altura, QImage::Format_RGB32);
    imagem.fill(cor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    return bytes;
}

TRespostasMensagens::TRespostasMensagens() {
    FTimer.setInterval(5);
    // A modal dialog runs its own event loop, so this timer still fires while the code that opened
    // the dialog is blocked.
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<Mensagens::TfrmMensagemVCL*>(w);
            // Waits close by themselves.
            if (!d || !d->isVisible() || d->Tipo() == Mensagens::tmAguardar) continue;
            // The description, and the guidance after a blank line when there is one.
            const auto texto = [d](const char* nome) {
                const auto* l = d->findChild<QLabel*>(QString::fromLatin1(nome));
                return l ? l->text().remove(u'\r') : QString();
            };
            QString completo = texto("lblDescricao");
            const QString titulo = texto("lblOrientacaoTitulo"), orientacao = texto("lblOrientacaoTexto");
            if (!titulo.isEmpty()) completo += QStringLiteral("\n\n") + titulo;
            if (!orientacao.isEmpty()) completo += u'\n' + orientacao;
            FTextos << completo;
            Mensagens::TModalResult r = Mensagens::mrOk;
            // Answers are used in the order they were queued, one for each dialog; once the queue
            // is empty, mrOk is given.
            if (!FRespostas.empty()) {
                r = FRespostas.front();
                FRespostas.pop_front();
            }
            static_cast<QDialog*>(d)->done(r);
            // One dialog per tick: any other one still open is answered on the next tick, from a
            // fresh list of windows.
            return;
        }
    });
    FTimer.start();
}

TRespostasMensagens::~TRespostasMensagens() { FTimer.stop(); }

Vendas::TDadosVenda TArmazenamentoRespostaPerdida::Alterar(const QString& id, const QString& chave,
                                                           const QString& assinatura,
                                                           const Vendas::TAlteracaoVenda& acao) {
    // The real change comes first, so a lost answer still leaves the change stored. After
    // PerderRespostas(1), two successful changes give one exception and one normal return, and
    // Alteracoes() is 2. A change that fails in the real store is neither counted nor taken from
    // the losses.
    Vendas::TDadosVenda d = FReal->Alterar(id, chave, assinatura, acao);
    ++FAlteracoes;
    if (FPerder > 0) {
        --FPerder;
        throw BancoDados::EBancoDados(BancoDados::TTipoErroBanco::FalhaConexao,
                                      QStringLiteral("connection lost to database"));
    }
    return d;
}

} // namespace Kestro::PDV::Teste
