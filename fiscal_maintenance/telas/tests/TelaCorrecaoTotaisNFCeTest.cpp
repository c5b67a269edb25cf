// The totals-correction dialog offscreen: the context it refuses, the three
// kinds of correction, the corrected-file limits, the confirmation that the
// reason unchecks, the authorisation asked once per window, the retry, the
// executor failure that keeps the request, and the close refused while the
// executor runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "fiscal_maintenance/telas/TelaCorrecaoTotaisNFCe.h"
#include "foundation/core/Excecao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Fiscal::Manutencao {
namespace {

using namespace Correcoes;

// Shared by the document and the Id inside its XML, so the two agree in every test that starts
// from these helpers.
const QString Chave = QStringLiteral("35261200000000000191650010000000011000000010");

// An offline NFC-e as the guards read it; `comentario` sits between infNFe and the signature.
QString XMLOffline(const QString& vProd = QStringLiteral("30.00"), const QString& comentario = {}) {
    // The three values are replaced in a single arg call, so a percent sign inside one of them is
    // not taken for a marker. The comment lies outside infNFe, which lets a test add bytes without
    // altering the note's data. The default vProd equals vNF, 30.00.
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\">"
                          "<ide><mod>65</mod><tpEmis>9</tpEmis><dhEmi>2026-12-15T10:00:00-03:00</dhEmi>"
                          "<verProc>1.0</verProc></ide>"
                          "<det nItem=\"1\"><prod><xProd>REFRIGERANTE</xProd><NCM>22021000</NCM><CFOP>5102</CFOP>"
                          "</prod></det><total><ICMSTot><vProd>%2</vProd><vNF>30.00</vNF></ICMSTot></total>"
                          "</infNFe>%3<infNFeSupl><qrCode>x</qrCode></infNFeSupl><Signature "
                          "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>abc</SignatureValue>"
                          "</Signature></NFe>")
        .arg(Chave, vProd, comentario);
}

TDocumentoFiscal Documento(int cstat, int tipoEmissao) {
    // The rejection code and the emission type are what the tests vary, and the dialog's button,
    // texts and file requirement follow from them. The prepared XML has vProd 30.00, the total
    // that the corrected file later changes to 31.00.
    TDocumentoFiscal d;
    d.ID = QStringLiteral("DOC-1");
    d.Chave = Chave;
    d.Numero = 1;
    d.Serie = 1;
    d.CStat = cstat;
    d.TipoEmissao = tipoEmissao;
    d.Estado = QStringLiteral("REJEITADO");
    d.XMLPreparado = XMLOffline();
    return d;
}

TPedidoCorrecaoTotaisNFCe Pedido() {
    // The document ID must equal the one in Documento(), otherwise the dialog refuses to open.
    return TPedidoCorrecaoTotaisNFCe::CriarComercial(QStringLiteral("VENDA-1"), QStringLiteral("DOC-1"), 3);
}

// Sixteen characters, enough for the reason check, whose refusal mentions 15. The five letters of
// "curto" fall short of it.
const QString Motivo15 = QStringLiteral("Totais revisados");

// The dialog is driven through two callbacks, one that authorises and one that executes. The
// fixture counts the first, records the requests given to the second and decides what both answer,
// so the tests can tell a refusal inside the dialog from one that came later.
class TelaCorrecaoTotaisNFCe : public Mensagens::Teste::TesteComJanelas {
protected:
    int Autorizacoes = 0;
    bool Autorizar = true;
    QList<TPedidoCorrecaoTotaisNFCe> Execucoes;
    // Needs at least one entry before the executor runs. Answers are taken in order and the last
    // one stays, so with one entry every run gets the same result.
    QList<TResultadoCorrecaoTotaisNFCe> Respostas;
    // Runs inside the executor, while the dialog is busy, and may throw to imitate a failing
    // correction.
    std::function<void()> DuranteExecucao;

    std::unique_ptr<TFrmCorrecaoTotaisNFCe> Criar(const TPedidoCorrecaoTotaisNFCe& pedido,
                                                  const TDocumentoFiscal& documento) {
        // Both callbacks capture the fixture. The tests keep the returned dialog in a local
        // variable, so it is destroyed before the fixture's members.
        return std::make_unique<TFrmCorrecaoTotaisNFCe>(
            nullptr, pedido, documento,
            [this] {
                ++Autorizacoes;
                return Autorizar;
            },
            [this](const TPedidoCorrecaoTotaisNFCe& p) {
                // Recorded before the hook runs, so an execution that throws still counts as a
                // request sent.
                Execucoes.append(p);
                if (DuranteExecucao) DuranteExecucao();
                return Respostas.size() > 1 ? Respostas.takeFirst() : Respostas.first();
            });
    }

    static QPushButton* Corrigir(TFrmCorrecaoTotaisNFCe& t) {
        return t.findChild<QPushButton*>(QStringLiteral("btnConfirmar"));
    }
    // Closing goes through the cancel button, which is why a finished dialog that is then closed
    // still ends with mrCancel.
    static QPushButton* Fechar(TFrmCorrecaoTotaisNFCe& t) {
        return t.findChild<QPushButton*>(QStringLiteral("btnCancelar"));
    }
};

TEST_F(TelaCorrecaoTotaisNFCe, ContextoDeOutroDocumentoNaoAbre) {
    // Turns the outcome into text, either the refusal's message or "aberta". Only
    // EArgumentException is caught, so a refusal of another type fails the test instead of passing
    // as a match.
    const auto recusa = [&](TPedidoCorrecaoTotaisNFCe p, std::function<bool()> autorizar,
                            TExecutarCorrecaoTotais executar) {
        try {
            TFrmCorrecaoTotaisNFCe tela(nullptr, p, Documento(532, 1), std::move(autorizar), std::move(executar));
            return QStringLiteral("aberta");
        } catch (const EArgumentException& e) {
            return e.Mensagem();
        }
    };
    const auto autorizar = [] { return true; };
    const TExecutarCorrecaoTotais executar = [](const TPedidoCorrecaoTotaisNFCe&) {
        return TResultadoCorrecaoTotaisNFCe{};
    };
    const QString erro = QStringLiteral("Contexto da correcao obrigatorio");
    // Each case spoils one part of an otherwise valid context: another document's ID, an empty
    // request ID, then an empty function in place of each callback. All four give the same
    // message.
    TPedidoCorrecaoTotaisNFCe outro = Pedido();
    outro.IDDocumento = QStringLiteral("DOC-2");
    EXPECT_EQ(recusa(outro, autorizar, executar), erro);
    TPedidoCorrecaoTotaisNFCe semID = Pedido();
    semID.ID.clear();
    EXPECT_EQ(recusa(semID, autorizar, executar), erro);
    EXPECT_EQ(recusa(Pedido(), {}, executar), erro);
    EXPECT_EQ(recusa(Pedido(), autorizar, {}), erro);
    // The control case. With nothing spoiled the window opens, so the refusals above come from the
    // altered part and not from the helpers.
    EXPECT_EQ(recusa(Pedido(), autorizar, executar), QStringLiteral("aberta"));
}

TEST_F(TelaCorrecaoTotaisNFCe, RejeicaoDeSomatorioAutorizaUmaVezERepete) {
    // The first click that reaches the executor gets the inconclusive answer and the retry gets
    // the correction.
    Respostas = {{ctInconclusiva, QStringLiteral("Consulta inconclusiva; tente de novo.")},
                 {ctCorrigida, QStringLiteral("Totais corrigidos. A fila retoma o envio.")}};
    auto tela = Criar(Pedido(), Documento(532, 1));
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Correção da NFC-e rejeitada"));
    EXPECT_EQ(Corrigir(*tela)->text(), QStringLiteral("Recalcular totais"));
    EXPECT_TRUE(tela->btnSelecionarXML->isHidden()) << "a normal emission attaches no file";
    EXPECT_EQ(tela->Documento->toPlainText(),
              QStringLiteral("Nota 1, serie 1 - rejeicao 532\nChave: ") + Chave +
                  QStringLiteral("\nUse Recalcular totais para revisar os somatorios pelos itens da venda."));
    tela->show();

    // the reason is checked first, then the confirmation; no file is needed
    tela->Motivo->setPlainText(QStringLiteral("curto"));
    // Checked after the reason is typed, because typing clears it. With the box checked, the short
    // reason is the only obstacle left.
    tela->Conferido->setChecked(true);
    Corrigir(*tela)->click();
    EXPECT_TRUE(tela->Resultado->toPlainText().contains(QStringLiteral("15")));
    tela->Motivo->setPlainText(Motivo15);
    EXPECT_FALSE(tela->Conferido->isChecked()) << "changing the reason unchecks the confirmation";
    Corrigir(*tela)->click();
    EXPECT_EQ(tela->Resultado->toPlainText(), QStringLiteral("Confira a nota e marque a confirmacao"));
    // Incomplete input is refused inside the dialog, so nobody is asked for authorisation before
    // the form is acceptable.
    EXPECT_EQ(Autorizacoes, 0);

    // refused: nothing runs, and the next attempt asks again
    tela->Conferido->setChecked(true);
    Autorizar = false;
    Corrigir(*tela)->click();
    EXPECT_EQ(tela->Resultado->toPlainText(), QStringLiteral("Correcao nao autorizada."));
    EXPECT_TRUE(Execucoes.isEmpty());
    Autorizar = true;
    Corrigir(*tela)->click();
    // One question was refused and one granted. A refusal is not remembered, but the granted one
    // holds for the retry below.
    EXPECT_EQ(Autorizacoes, 2);
    ASSERT_EQ(Execucoes.size(), 1);
    EXPECT_EQ(Execucoes[0].Motivo, Motivo15);
    EXPECT_EQ(tela->Resultado->toPlainText(), QStringLiteral("Consulta inconclusiva; tente de novo."));
    // An inconclusive result leaves the button usable for a retry, while the reason is locked
    // because it already went out with the request.
    EXPECT_TRUE(Corrigir(*tela)->isEnabled());
    EXPECT_TRUE(tela->Motivo->isReadOnly());

    // the retry sends the same request without asking again
    Corrigir(*tela)->click();
    EXPECT_EQ(Autorizacoes, 2);
    ASSERT_EQ(Execucoes.size(), 2);
    // The same ID shows that the retry resumes the first request and does not create a second one.
    EXPECT_EQ(Execucoes[1].ID, Execucoes[0].ID);
    EXPECT_EQ(tela->Resultado->toPlainText(), QStringLiteral("Totais corrigidos. A fila retoma o envio."));
    EXPECT_FALSE(Corrigir(*tela)->isEnabled()) << "ctCorrigida leaves Corrigir disabled";
    // A click on a disabled button does nothing in Qt, so the number of executions must stay at
    // two.
    Corrigir(*tela)->click();
    EXPECT_EQ(Execucoes.size(), 2);
    EXPECT_TRUE(Fechar(*tela)->isEnabled());
}

TEST_F(TelaCorrecaoTotaisNFCe, OfflineExigeArquivoDeAteCincoMB) {
    Respostas = {{ctAutorizada, QStringLiteral("NFC-e corrigida e autorizada.")}};
    // Emission type 9 makes the corrected XML mandatory, whereas the type 1 documents of the other
    // tests hide the file button.
    auto tela = Criar(TPedidoCorrecaoTotaisNFCe::CriarLegado(Chave, QStringLiteral("DOC-1"), 3), Documento(225, 9));
    EXPECT_EQ(Corrigir(*tela)->text(), QStringLiteral("Corrigir com XML"));
    EXPECT_FALSE(tela->btnSelecionarXML->isHidden());
    EXPECT_EQ(tela->lblArquivoXML->text(), QStringLiteral("XML corrigido obrigatorio para esta rejeicao."));
    EXPECT_EQ(tela->Conferido->text(),
              QStringLiteral("Conferi o DANFE original e o mesmo tipo de papel para a nova via."));
    tela->show();

    tela->Motivo->setPlainText(Motivo15);
    tela->Conferido->setChecked(true);
    // The reason and the confirmation are already in place, so the missing file is the only cause
    // of this refusal.
    Corrigir(*tela)->click();
    EXPECT_EQ(tela->Resultado->toPlainText(),
              QStringLiteral("Selecione um XML corrigido para esta rejeicao antes de confirmar"));

    const QString pasta = Teste::NovaPastaTemporaria(QStringLiteral("correcao"));
    // The file object is local, so it is flushed and closed when the lambda returns, before the
    // dialog reads the path.
    const auto gravar = [&](const QString& nome, const QByteArray& bytes) {
        QFile f(pasta + QLatin1Char('/') + nome);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // A corrected XML padded by a comment to exactly 5 MB; one byte more is refused.
    QByteArray exato = XMLOffline(QStringLiteral("31.00"), QStringLiteral("<!---->")).toUtf8().prepend("\xEF\xBB\xBF");
    // Spaces go in just before the end of the empty comment, as many as are missing to reach the
    // limit. The byte order mark is already in place and counts towards the file's size.
    exato.insert(exato.indexOf("-->"), QByteArray(TamanhoMaximoXMLCorrigido - exato.size(), ' '));
    ASSERT_EQ(exato.size(), TamanhoMaximoXMLCorrigido);
    // The same file with one more space in the comment, 5242881 bytes against a limit of 5242880,
    // so only the size can explain the refusal.
    QByteArray maior = exato;
    maior.insert(maior.indexOf("-->"), ' ');
    try {
        tela->AnexarXMLCorrigido(gravar(QStringLiteral("maior.xml"), maior));
        ADD_FAILURE() << "5242881 bytes were read";
    } catch (const EArgumentException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("XML corrigido excede 5 MB"));
    }
    try {
        // Changes the NCM of the item, not a total. An offline correction may fix the sums, but
        // the items must stay as they were issued.
        tela->AnexarXMLCorrigido(
            gravar(QStringLiteral("itens.xml"),
                   XMLOffline().replace(QStringLiteral("22021000"), QStringLiteral("22029900")).toUtf8()));
        ADD_FAILURE() << "an item changed";
    } catch (const Kestro::Exception& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Correcao offline nao pode alterar")));
    }
    EXPECT_TRUE(tela->Pedido().XMLCorrigido.isEmpty());
    EXPECT_TRUE(tela->Conferido->isChecked()) << "a refused file changes nothing";

    const QString arquivo = gravar(QStringLiteral("corrigido.xml"), exato);
    tela->AnexarXMLCorrigido(arquivo);
    // The text is ASCII, so one byte becomes one character and the lengths can be compared:
    // 5242880 - 3 = 5242877.
    EXPECT_EQ(tela->Pedido().XMLCorrigido.size(), exato.size() - 3) << "read whole, the byte order mark skipped";
    EXPECT_TRUE(tela->Pedido().XMLCorrigido.startsWith(QStringLiteral("<NFe")));
    // Attaching a file clears the confirmation just as a new reason does, because the operator
    // confirmed something else. It has to be checked again before the send.
    EXPECT_FALSE(tela->Conferido->isChecked());
    EXPECT_EQ(tela->lblArquivoXML->toolTip(), arquivo);
    EXPECT_EQ(tela->Resultado->toPlainText(),
              QStringLiteral("Arquivo selecionado. Sera consultado, validado e assinado antes de gravar; sem nova "
                             "cobranca."));

    tela->Conferido->setChecked(true);
    Corrigir(*tela)->click();
    ASSERT_EQ(Execucoes.size(), 1);
    EXPECT_TRUE(Execucoes[0].Legado);
    // The box worded for the original DANFE is what sets this flag on the request.
    EXPECT_TRUE(Execucoes[0].ConfirmouDANFEOriginal);
    EXPECT_EQ(Execucoes[0].XMLCorrigido, tela->Pedido().XMLCorrigido);
    // ctAutorizada ends the dialog's work as ctCorrigida does, with no further send and no other
    // file.
    EXPECT_FALSE(Corrigir(*tela)->isEnabled());
    EXPECT_FALSE(tela->btnSelecionarXML->isEnabled());
    try {
        tela->AnexarXMLCorrigido(arquivo);
        ADD_FAILURE() << "the file changed after the start";
    } catch (const EInvalidOpException& e) {
        // A different exception type from the one for bad files: here the file is acceptable but
        // the moment is not, since the request has already started.
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo nao pode ser alterado neste contexto"));
    }
}

TEST_F(TelaCorrecaoTotaisNFCe, FalhaDoExecutorMantemOPedidoEFecharEsperaOFim) {
    Respostas = {{ctJaRegistrada, QStringLiteral("Correcao ja registrada.")}};
    auto tela = Criar(Pedido(), Documento(533, 1));
    tela->show();
    // Both flags start at the failing value, so the test cannot pass if the hook is never called.
    bool fechouDurante = true;
    bool fecharHabilitado = true;
    // Tries both ways out, the window's own close and the close button, while the executor is
    // still on the stack. It then throws, so one run covers the refused close and the failure.
    DuranteExecucao = [&] {
        tela->close();
        Fechar(*tela)->click();
        fechouDurante = !tela->isVisible();
        fecharHabilitado = Fechar(*tela)->isEnabled();
        throw EInvalidOpException(QStringLiteral("Banco indisponivel."));
    };
    tela->Motivo->setPlainText(Motivo15);
    tela->Conferido->setChecked(true);
    Corrigir(*tela)->click();
    EXPECT_FALSE(fechouDurante) << "closing is refused while the executor runs";
    EXPECT_FALSE(fecharHabilitado);
    // The dialog catches the executor's exception and shows its message, followed by the notice
    // that the request was kept.
    EXPECT_EQ(tela->Resultado->toPlainText(),
              QStringLiteral("Banco indisponivel. Pedido mantido para retomada ou conferencia na manutencao."));
    EXPECT_TRUE(Corrigir(*tela)->isEnabled());
    EXPECT_TRUE(Fechar(*tela)->isEnabled());

    // the retry keeps the reason first sent, even when the box changed
    DuranteExecucao = {};
    tela->Motivo->setReadOnly(false);
    // The box now differs from the request. What is sent again must be what was sent first, so the
    // new text is ignored.
    tela->Motivo->setPlainText(QStringLiteral("Outro motivo bem longo"));
    EXPECT_TRUE(tela->Conferido->isChecked()) << "after the start the reason no longer unchecks";
    Corrigir(*tela)->click();
    ASSERT_EQ(Execucoes.size(), 2);
    EXPECT_EQ(Execucoes[1].Motivo, Motivo15);
    // A failure of the executor does not use up the authorisation: two executions, one question.
    EXPECT_EQ(Autorizacoes, 1);
    // ctJaRegistrada also counts as finished, so the dialog offers no third attempt.
    EXPECT_FALSE(Corrigir(*tela)->isEnabled());

    Fechar(*tela)->click();
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(tela->ModalResultado(), Mensagens::mrCancel);
}

TEST_F(TelaCorrecaoTotaisNFCe, CartaoDaRejeicao392) {
    Respostas = {{ctCorrigida, QStringLiteral("Dados do cartao revisados.")}};
    TPedidoCorrecaoTotaisNFCe pedido = Pedido();
    // Set on the request before the dialog opens and compared after the execution, to show that
    // the dialog hands the evidence on unchanged.
    pedido.EvidenciaPagamento392 = QStringLiteral("{\"nsu\":\"000123\",\"autorizacao\":\"A1B2C3\"}");
    TDocumentoFiscal documento = Documento(392, 1);
    documento.Numero = 42;
    auto tela = Criar(pedido, documento);
    tela->AcrescentarDocumento(
        QStringLiteral("Transacao SiTef NSU 000123, autorizacao A1B2C3, Visa credito R$ 30,00: a mesma da venda."));
    EXPECT_EQ(Corrigir(*tela)->text(), QStringLiteral("Corrigir dados do cartao"));
    EXPECT_EQ(tela->Conferido->text(), QStringLiteral("Conferi os dados da mesma transacao SiTef."));
    // A search and not an equality, because AcrescentarDocumento has added the transaction's text
    // to the same box.
    EXPECT_TRUE(tela->Documento->toPlainText().contains(
        QStringLiteral("Os dados fiscais do cartao serao revisados mantendo a cobranca original.")));
    tela->show();
    tela->Motivo->setPlainText(QStringLiteral("Bandeira do cartao gravada errada no XML"));
    tela->Conferido->setChecked(true);
    // Taken after the reason and the confirmation are filled in, so the picture shows the form
    // ready to send.
    Mensagens::Teste::SalvarCaptura(*tela, QStringLiteral("correcao-nfce-cartao-392.png"));
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Teste::PastaFontes() + QStringLiteral("/docs/correcao-nfce-cartao-392.png");
        QFile::remove(docs);
        QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/correcao-nfce-cartao-392.png"), docs);
    }
    Corrigir(*tela)->click();
    ASSERT_EQ(Execucoes.size(), 1);
    EXPECT_EQ(Execucoes[0].EvidenciaPagamento392, pedido.EvidenciaPagamento392);
    EXPECT_TRUE(Execucoes[0].XMLCorrigido.isEmpty()) << "the card correction needs no file";
    EXPECT_EQ(tela->Resultado->toPlainText(), QStringLiteral("Dados do cartao revisados."));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Manutencao
