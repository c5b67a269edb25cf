// The maintenance screen's decisions and texts, one row per case.
#include <gtest/gtest.h>

#include "fiscal_maintenance/ManutencaoNFCe.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal::Manutencao {
namespace {

// An NFC-e access key has 44 digits; the diagnosis cases shorten this one to 43 to get an invalid
// key.
const QString Chave = QString(44, QLatin1Char('3'));

// The identity a stored XML gives, or the reader's refusal.
class TLeitorRoteirizado final : public ILeitorDocumentoHistorico {
public:
    // What Ler hands back, whatever XML it is given. The cases can therefore share one dummy
    // document and vary only the identity found in it.
    TIdentificacaoDocumentoHistorico Identidade;
    bool Recusar = false;
    TIdentificacaoDocumentoHistorico Ler(const QString&) override {
        // This exception type is what the diagnosis takes as a refusal by the reader, turning it
        // into xlRecuperar; other types are not absorbed.
        if (Recusar) throw EArgumentException(QStringLiteral("XML historico deve conter uma unica NFC-e"));
        return Identidade;
    }
};

// Covers the order in which the diagnosis decides. A wrong key length wins over an otherwise
// complete XML, an unreadable document over its identity, and the key and environment are settled
// before protocol and status count.
TEST(ManutencaoNFCe, DiagnosticoDoXMLLegado) {
    struct TCaso {
        const char* Nome;
        QString Chave;
        QString XML;
        QString Protocolo;
        QString ChaveLida;
        // Compared with the environment 2 that the call below passes in all cases, so 1 stands for
        // a document from the other environment.
        int AmbienteLido;
        QString ProtocoloLido;
        bool Recusar;
        bool Offline;
        int Status;
        TSituacaoXMLLegado Esperada;
    };
    const QString x = QStringLiteral("<NFe/>");
    const QString p = QStringLiteral("135260000000001");
    // Status 100 and 150 both count as authorised, 204 does not. xlCompletarProtocolo needs three
    // things together: an offline note, an authorised status and an XML with no protocol while the
    // row has one. Dropping any of them, or finding a different protocol such as "1" in the XML,
    // falls back to xlConsultarOuEnviar.
    const QList<TCaso> casos = {
        {"chave de 43 mesmo com XML completo", Chave.left(43), x, p, Chave, 2, p, false, false, 100, xlSemChave},
        {"XML em branco", Chave, QStringLiteral("  "), p, Chave, 2, p, false, false, 100, xlRecuperar},
        {"XML ilegivel", Chave, x, p, Chave, 2, p, true, false, 100, xlRecuperar},
        {"outra chave no XML", Chave, x, p, QString(44, QLatin1Char('4')), 2, p, false, false, 100, xlOutraChave},
        {"outro ambiente", Chave, x, p, Chave, 1, p, false, false, 100, xlForaDoAmbiente},
        {"sem protocolo", Chave, x, {}, Chave, 2, {}, false, false, 0, xlConsultarOuEnviar},
        {"status nao autorizado", Chave, x, p, Chave, 2, p, false, false, 204, xlConsultarOuEnviar},
        {"integro", Chave, x, p, Chave, 2, p, false, false, 150, xlIntegro},
        {"offline sem o protocolo da linha, status 100",
         Chave,
         x,
         p,
         Chave,
         2,
         {},
         false,
         true,
         100,
         xlCompletarProtocolo},
        {"o mesmo com status 0", Chave, x, p, Chave, 2, {}, false, true, 0, xlConsultarOuEnviar},
        {"normal sem o protocolo da linha", Chave, x, p, Chave, 2, {}, false, false, 100, xlConsultarOuEnviar},
        {"offline com outro protocolo no XML", Chave, x, p, Chave, 2, QStringLiteral("1"), false, true, 100,
         xlConsultarOuEnviar},
    };
    for (const TCaso& c : casos) {
        // A fresh reader for each row keeps Recusar and the identity of one case from leaking into
        // the next.
        TLeitorRoteirizado leitor;
        leitor.Identidade.Chave = c.ChaveLida;
        leitor.Identidade.Ambiente = c.AmbienteLido;
        leitor.Identidade.Protocolo = c.ProtocoloLido;
        leitor.Recusar = c.Recusar;
        EXPECT_EQ(DiagnosticarXMLLegado(c.Chave, c.XML, c.Protocolo, leitor, c.Offline, 2, c.Status), c.Esperada)
            << c.Nome;
    }
    // The real reader refuses a document that is no NFC-e: the original must be recovered.
    TLeitorDocumentoHistoricoKac real;
    EXPECT_EQ(DiagnosticarXMLLegado(Chave, QStringLiteral("<html/>"), p, real, false, 2, 100), xlRecuperar);
    // Anything but the reader's refusal passes through.
    class TLeitorQuebrado final : public ILeitorDocumentoHistorico {
        // Ler is private here, which does not matter: the diagnosis calls it through the
        // interface, and access is checked against that type.
        TIdentificacaoDocumentoHistorico Ler(const QString&) override {
            throw EInvalidOpException(QStringLiteral("falha"));
        }
    } quebrado;
    // A failure that is not a refusal has to reach the caller. Treating it as xlRecuperar would
    // report a broken reader as a damaged XML.
    EXPECT_THROW((void)DiagnosticarXMLLegado(Chave, x, p, quebrado, false, 2, 100), EInvalidOpException);
}

// Checks which commands are enabled for the selected row, and the caption of the cancel command,
// from the row's flags and its situation letter.
TEST(ManutencaoNFCe, AcoesDaLinhaSelecionada) {
    struct TCaso {
        const char* Nome;
        bool Linha, Protocolo, XML, NaoFiscal;
        const char* Situacao;
        bool Venda, Offline;
        // Imprimir, AbrirXML, ExibirItens, Consultar, AtualizarXML, Cancelar
        std::array<bool, 6> Esperado;
        const char* Titulo;
    };
    // For a fiscal note, printing and opening follow the XML, and Consultar needs a sale or an
    // offline note without protocol. A note in situation "C" keeps the cancel command enabled, but
    // its caption turns into a query. A non-fiscal sale prints without any XML, never opens one,
    // and can be cancelled only when it comes from a sale and is still "F".
    const QList<TCaso> casos = {
        {"sem linha", false, false, false, false, "F", false, false, {0, 0, 0, 0, 0, 0}, "Cancelar NFC-e"},
        {"autorizada legada", true, true, true, false, "F", false, false, {1, 1, 1, 0, 0, 1}, "Cancelar NFC-e"},
        {"autorizada da venda", true, true, true, false, "F", true, false, {1, 1, 1, 1, 0, 1}, "Cancelar NFC-e"},
        {"offline sem protocolo", true, false, true, false, "F", false, true, {1, 1, 1, 1, 1, 1}, "Cancelar NFC-e"},
        {"normal sem protocolo nem XML",
         true,
         false,
         false,
         false,
         "F",
         false,
         false,
         {0, 0, 1, 0, 1, 1},
         "Cancelar NFC-e"},
        {"cancelada", true, true, true, false, "C", false, false, {1, 1, 1, 0, 0, 1}, "Consultar cancelamento"},
        {"aberta", true, false, false, false, "A", false, false, {0, 0, 1, 0, 1, 0}, "Cancelar NFC-e"},
        {"nao fiscal da venda",
         true,
         false,
         false,
         true,
         "F",
         true,
         false,
         {1, 0, 1, 0, 0, 1},
         "Cancelar venda nao fiscal"},
        {"nao fiscal com comprovante",
         true,
         false,
         true,
         true,
         "F",
         false,
         false,
         {1, 0, 1, 0, 0, 0},
         "Cancelar venda nao fiscal"},
        {"nao fiscal cancelado",
         true,
         false,
         false,
         true,
         "C",
         true,
         false,
         {1, 0, 1, 0, 0, 0},
         "Cancelar venda nao fiscal"},
    };
    for (const TCaso& c : casos) {
        const TAcoesManutencaoNFCe a = DefinirAcoesManutencao(c.Linha, c.Protocolo, c.XML, c.NaoFiscal,
                                                              QString::fromLatin1(c.Situacao), c.Venda, c.Offline);
        // The flags are packed in the order used by Esperado so that one comparison covers all
        // six; a different order here would set a flag against another command's expectation.
        const std::array<bool, 6> obtido = {a.Imprimir,  a.AbrirXML,     a.ExibirItens,
                                            a.Consultar, a.AtualizarXML, a.Cancelar};
        EXPECT_EQ(obtido, c.Esperado) << c.Nome;
        EXPECT_EQ(a.TituloCancelamento, QString::fromLatin1(c.Titulo)) << c.Nome;
    }

    // The deadline applies to a row in "F", marked "S", with an empty third argument. Each of the
    // next three lines changes just one of these and turns the answer to false.
    EXPECT_TRUE(PrazoOfflineAplicavel(QStringLiteral("F"), QStringLiteral("S"), {}));
    EXPECT_FALSE(PrazoOfflineAplicavel(QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("1")));
    EXPECT_FALSE(PrazoOfflineAplicavel(QStringLiteral("F"), QStringLiteral("N"), {}));
    EXPECT_FALSE(PrazoOfflineAplicavel(QStringLiteral("C"), QStringLiteral("S"), {}));
}

// Printing tries the sale first, then a legacy correction, and falls back to the DANFE when both
// identifiers are empty.
TEST(ManutencaoNFCe, EscolhaDaImpressao) {
    struct TCaso {
        QString Venda, Correcao, Esperado;
    };
    for (const TCaso& c : QList<TCaso>{{QStringLiteral("V1"), QStringLiteral("K1"), QStringLiteral("venda V1")},
                                       {{}, QStringLiteral("K1"), QStringLiteral("correcao K1")},
                                       {{}, {}, QStringLiteral("danfe")}}) {
        QString feito;
        int correcoesLidas = 0;
        // The first two callbacks look up identifiers and the other three print. Just one printing
        // callback may act, and feito records which one, together with the identifier it was
        // given.
        EscolherImpressao([&] { return c.Venda; },
                          [&] {
                              ++correcoesLidas;
                              return c.Correcao;
                          },
                          [&](const QString& v) { feito = QStringLiteral("venda ") + v; },
                          [&] { feito = QStringLiteral("danfe"); },
                          [&](const QString& k) { feito = QStringLiteral("correcao ") + k; });
        EXPECT_EQ(feito, c.Esperado);
        // A sale never looks for a legacy correction.
        EXPECT_EQ(correcoesLidas, c.Venda.isEmpty() ? 1 : 0);
    }
}

TEST(ManutencaoNFCe, OrientacaoPorCausaEStatusDoServico) {
    // Codes match with or without a description after them, as "386" and "382 - CFOP" show, and
    // related codes share a text. The last row is the fallback: "Certificado" alone is not enough
    // for the certificate advice, which "Certificado digital" gets, so it receives the general
    // one.
    const QList<std::pair<QString, QString>> causas = {
        {QStringLiteral("656 - Consumo indevido"),
         QStringLiteral("Aguarde a retomada do servico. Evite consultas e reenvios manuais repetidos.")},
        {QStringLiteral("Indisponibilidade SEFAZ"),
         QStringLiteral("Confira a disponibilidade do servico; acompanhe a retomada pela fila.")},
        {QStringLiteral("Certificado digital"), QStringLiteral("Confira o certificado na central de configuracoes.")},
        {QStringLiteral("180 - Regime"),
         QStringLiteral("Suporte: confira o regime tributário. Após o atendimento, o supervisor pode liberar o "
                        "bloqueio pelo menu da nota.")},
        {QStringLiteral("532"), QStringLiteral("Operador: use Resolver pendência. Se o XML comprovar o ICMS dos "
                                               "itens, a fila retoma o envio após a correção.")},
        {QStringLiteral("382 - CFOP"), QStringLiteral("Supervisor: abra Resolver pendência e confira os dados "
                                                      "fiscais originais e a proposta por item.")},
        {QStringLiteral("386"), QStringLiteral("Supervisor: abra Resolver pendência e confira os dados fiscais "
                                               "originais e a proposta por item.")},
        {QStringLiteral("526"), QStringLiteral("Supervisor: use Resolver pendência para conferir o vínculo entre a "
                                               "venda, a chave e o XML.")},
        {QStringLiteral("562 - Numero"), QStringLiteral("Supervisor: use Resolver pendência para conferir o vínculo "
                                                        "entre a venda, a chave e o XML.")},
        {QStringLiteral("806"),
         QStringLiteral("Use Resolver pendencia para localizar o item rejeitado e conferir o cadastro.")},
        {QStringLiteral("778 - NCM"),
         QStringLiteral("Use Resolver pendencia para localizar o item rejeitado e conferir o cadastro.")},
        {QStringLiteral("392"), QStringLiteral("Selecione a nota individualmente e confira a transacao original no "
                                               "Resolver pendencia.")},
        {QStringLiteral("Certificado"), QStringLiteral("Operador: abra Resolver pendência para ver o que pode ser "
                                                       "corrigido e quem deve agir.")},
    };
    for (const auto& [causa, orientacao] : causas)
        EXPECT_EQ(OrientacaoPorCausa(causa), orientacao) << causa.toStdString();

    struct TCaso {
        TStatusServicoNFCe Status;
        QString Texto;
    };
    const QString motivo = QStringLiteral("Servico em Operacao");
    // Code 107 shows the average time and leaves the observation out, while 108 and 109 do the
    // opposite. An empty observation adds no trailing separator, as the 109 row shows. Codes 0 and
    // -1 with nothing else count as a blank answer, and another code such as 999 is shown with its
    // reason and observation. Lines are parted by a lone carriage return.
    const QList<TCaso> status = {
        {{107, 2, motivo, QStringLiteral("ignorada")},
         QStringLiteral("Código:107\rMensagem: Servico em Operacao\rTempo médio: 2 segundo(s)")},
        {{108, 0, QStringLiteral("Paralisado"), QStringLiteral("Volte mais tarde")},
         QStringLiteral("Código:108\rMotivo: Paralisado\rVolte mais tarde")},
        {{109, 0, QStringLiteral("Paralisado sem previsao"), {}},
         QStringLiteral("Código:109\rMotivo: Paralisado sem previsao")},
        {{0, 0, {}, {}}, QStringLiteral("Webservice indisponível e retorno em branco, tente novamente!")},
        {{-1, 0, {}, {}}, QStringLiteral("Webservice indisponível e retorno em branco, tente novamente!")},
        {{999, 0, QStringLiteral("Erro"), QStringLiteral("obs")},
         QStringLiteral("Webservice indisponível:\rCódigo:999\rMotivo: Erro\robs")},
    };
    for (const TCaso& c : status)
        EXPECT_EQ(TextoStatusServico(c.Status), c.Texto) << c.Status.Codigo;
}

TEST(ManutencaoNFCe, TextosDoProcessamentoEDoRetornoLegado) {
    struct TCaso {
        const char* Nome;
        TSituacaoProcessamentoNFCe Situacao;
        QString IDDocumento, Mensagem, EstadoPrincipal;
        int CStatPrincipal;
        QString Texto;
    };
    // The state of the main document can override the outcome of the run: an occupied note that is
    // already REJEITADO is reported as rejected instead of "Em uso", and an intervention on an
    // AUTORIZADO document says first that the note is authorised. A message supplied with an
    // occupied note replaces the default waiting text.
    const QList<TCaso> casos = {
        {"ocupada sem texto",
         pnOcupada,
         {},
         {},
         QStringLiteral("PREPARADO"),
         0,
         QStringLiteral("Aguarde o processamento em andamento ou o intervalo da reconsulta.")},
        {"ocupada com texto",
         pnOcupada,
         {},
         QStringLiteral("Em uso"),
         QStringLiteral("PREPARADO"),
         0,
         QStringLiteral("Em uso")},
        {"ocupada e rejeitada",
         pnOcupada,
         {},
         QStringLiteral("Em uso"),
         QStringLiteral("REJEITADO"),
         539,
         QStringLiteral("NFC-e rejeitada (539). ")},
        {"autorizada",
         pnAutorizada,
         QStringLiteral("D1"),
         {},
         QStringLiteral("AUTORIZADO"),
         100,
         QStringLiteral("NFC-e autorizada.")},
        {"contingencia",
         pnContingenciaPreparada,
         {},
         {},
         {},
         0,
         QStringLiteral("Contingencia preparada. A entrega impressa ainda precisa ser tratada.")},
        {"aguardando",
         pnAguardandoConsulta,
         {},
         QStringLiteral("Sem retorno."),
         {},
         0,
         QStringLiteral("A pendencia foi mantida para recuperacao. Sem retorno.")},
        {"intervencao",
         pnIntervencao,
         {},
         QStringLiteral("Rejeicao 180."),
         {},
         0,
         QStringLiteral("Pendencia fiscal exige tratamento: Rejeicao 180.")},
        {"original autorizada", pnIntervencao, QStringLiteral("D2"), QStringLiteral("Substituta pendente."),
         QStringLiteral("AUTORIZADO"), 100,
         QStringLiteral("NFC-e autorizada. Regularizacao da nota original pendente: Substituta pendente.")},
    };
    for (const TCaso& c : casos) {
        TResultadoProcessamentoNFCe r;
        r.Situacao = c.Situacao;
        r.IDDocumento = c.IDDocumento;
        r.Mensagem = c.Mensagem;
        TDocumentoFiscal principal;
        principal.Estado = c.EstadoPrincipal;
        principal.CStat = c.CStatPrincipal;
        // The main document goes in as a callback instead of a value, so the text function decides
        // whether it needs that lookup.
        const QString texto = TextoResultadoProcessamento(r, [&] { return principal; });
        // For the 539 row just the beginning is compared, because the rejection text goes on after
        // the code. The test is on the number, so a further row with 539 would get the same loose
        // comparison.
        if (c.CStatPrincipal == 539)
            EXPECT_TRUE(texto.startsWith(c.Texto)) << c.Nome << ": " << texto.toStdString();
        else
            EXPECT_EQ(texto, c.Texto) << c.Nome;
    }
    // Neither result carries a message, so these are the bare texts for an authorised and a
    // waiting query.
    TResultadoProcessamentoNFCe consulta;
    consulta.Situacao = pnAutorizada;
    EXPECT_EQ(TextoConsultaComercial(consulta), QStringLiteral("Autorizacao conciliada no PDV."));
    consulta.Situacao = pnAguardandoConsulta;
    EXPECT_EQ(TextoConsultaComercial(consulta), QStringLiteral("Consulta pendente."));

    struct TRetorno {
        TTipoRetornoFiscal Tipo;
        int CStat;
        bool Confirmado;
        QString Emissao, Texto;
    };
    // An authorised return is reported as reconciled, with the receipt's date when there is one.
    // For the other types Confirmado decides: when true, the text says the authorisation is not
    // reconciled yet, even with status 0. When false, the message stands alone for status 0 and
    // gets the code in front otherwise, as in "539 - Sem resposta".
    const QList<TRetorno> retornos = {
        {rfAutorizado, 100, false, {}, QStringLiteral("Autorizacao conciliada no PDV. Protocolo P1.")},
        {rfAutorizado, 100, false, QStringLiteral("01/03/2026 10:00:00"),
         QStringLiteral("Autorizacao conciliada no PDV para o cupom de 01/03/2026 10:00:00. Protocolo P1.")},
        {rfDesconhecido, 0, false, {}, QStringLiteral("Sem resposta")},
        {rfRejeitado,
         100,
         true,
         {},
         QStringLiteral("Retorno SEFAZ 100. Autorizacao ainda nao conciliada no PDV. Sem resposta")},
        {rfRejeitado, 539, false, {}, QStringLiteral("539 - Sem resposta")},
        {rfDesconhecido,
         0,
         true,
         {},
         QStringLiteral("Retorno SEFAZ 0. Autorizacao ainda nao conciliada no PDV. Sem resposta")},
    };
    for (const TRetorno& t : retornos) {
        TRetornoFiscal retorno;
        retorno.Tipo = t.Tipo;
        retorno.CStat = t.CStat;
        retorno.Protocolo = QStringLiteral("P1");
        retorno.Mensagem = QStringLiteral("Sem resposta");
        EXPECT_EQ(TextoRetornoLegado(retorno, t.Confirmado, t.Emissao), t.Texto);
    }
}

TEST(ManutencaoNFCe, NotasMarcadasCadaFalhaViraSuaLinha) {
    // One callback gives four different outcomes: index 0 only a message, 1 an exception, 2 its
    // own note name plus a message, and 3 neither name nor message.
    const auto executar = [](int indice, QString& nota, QString& mensagem) {
        if (indice == 1) throw EInvalidOpException(QStringLiteral("Cupom nao encontrado no filtro atual."));
        if (indice == 2) nota = QStringLiteral("Caixa 1");
        if (indice != 3) mensagem = QStringLiteral("ok %1").arg(indice);
    };
    const QList<TResultadoNotaSelecionada> r = ProcessarNotasSelecionadas(4, executar);
    ASSERT_EQ(r.size(), 4);
    // The default name counts from one, so index 0 is "Nota selecionada 1". It stands because the
    // callback left the name alone.
    EXPECT_EQ(r[0].Nota, QStringLiteral("Nota selecionada 1"));
    // The exception's text becomes the message of its own row, and the run goes on to index 2, so
    // one failed note does not hide the results of the others.
    EXPECT_EQ(r[1].Mensagem, QStringLiteral("Cupom nao encontrado no filtro atual."));
    EXPECT_EQ(r[2].Nota, QStringLiteral("Caixa 1"));
    EXPECT_TRUE(ProcessarNotasSelecionadas(0, executar).isEmpty());
    // What is not the program's own failure stops the run.
    EXPECT_THROW(
        (void)ProcessarNotasSelecionadas(1, [](int, QString&, QString&) { throw std::logic_error("defeito"); }),
        std::logic_error);

    // The label callback receives the index counted from zero, hence "Nota 0" here. The failed
    // note keeps its label, and the last line also ends with a line break.
    EXPECT_EQ(ResumirResultadosConsulta(2, executar, QStringLiteral(" - "),
                                        [](int i) { return QStringLiteral("Nota %1").arg(i); }),
              QStringLiteral("Nota 0 - ok 0\r\nNota 1 - Cupom nao encontrado no filtro atual.\r\n"));
    // Starts at -1 so that the expected 1 proves the function sets the counter; merely adding to
    // it would leave 0.
    int semAcao = -1;
    const QString resumo = ResumirResultadosResolucao(
        4, executar, [](int i) { return QStringLiteral("N%1").arg(i); }, true, semAcao);
    // Only index 3 counts, as it returned without a message. Index 1 failed and has the
    // exception's text, so it is not a note without action.
    EXPECT_EQ(semAcao, 1);
    EXPECT_TRUE(resumo.endsWith(QStringLiteral("N3: Sem acao adicional.\r\n"))) << resumo.toStdString();
    (void)ResumirResultadosResolucao(4, executar, {}, false, semAcao);
    // Still 1 after a second run over the same notes: the counter starts again in each call, where
    // a running total would be 2.
    EXPECT_EQ(semAcao, 1);

    // The fiscal status display comes back also when the batch fails.
    QStringList passos;
    bool exibe = true;
    // Wraps a batch body with recorders for each step: reading the display flag, setting it,
    // waiting, and the closing step. The setter really changes exibe, so the body can check that
    // the display is off while it runs.
    const auto oculto = [&](const std::function<QString()>& corpo) {
        return ExecutarComStatusFiscalOculto([&] { return exibe; },
                                             [&](bool valor) {
                                                 exibe = valor;
                                                 passos << QStringLiteral("exibir %1").arg(valor);
                                             },
                                             [&] { passos << QStringLiteral("espera"); }, corpo,
                                             [&] { passos << QStringLiteral("fim"); });
    };
    EXPECT_EQ(oculto([&] {
                  EXPECT_FALSE(exibe);
                  return QStringLiteral("resumo");
              }),
              QStringLiteral("resumo"));
    EXPECT_THROW((void)oculto([]() -> QString { throw EInvalidOpException(QStringLiteral("x")); }),
                 EInvalidOpException);
    EXPECT_TRUE(exibe);
    // The closing step comes before the display is switched on again. The failing run leaves the
    // same four steps as the good one, so the clean-up cannot depend on the body returning
    // normally.
    const QStringList volta = {QStringLiteral("exibir 0"), QStringLiteral("espera"), QStringLiteral("fim"),
                               QStringLiteral("exibir 1")};
    EXPECT_EQ(passos, volta + volta);
}

TEST(ManutencaoNFCe, ClassificacaoDaConsulta) {
    struct TCaso {
        int Marcadas;
        bool Localiza, Venda, Linha;
        TConsultaSelecionada Esperada;
    };
    // Two marked notes make a batch whatever the other answers are. With one marked, failing to
    // locate it settles the matter, even though a sale is present; once located, the sale decides
    // between csTratada and csLegada. With none marked, Localiza has no influence, and csNenhuma
    // is left when there is neither sale nor row.
    const QList<TCaso> casos = {
        {2, false, true, true, csLote},      {1, false, true, true, csMarcadaAusente},
        {1, true, true, true, csTratada},    {1, true, false, true, csLegada},
        {0, false, true, false, csTratada},  {0, false, false, true, csLegada},
        {0, false, false, false, csNenhuma},
    };
    for (const TCaso& c : casos)
        EXPECT_EQ(ClassificarConsultaSelecionada(
                      c.Marcadas, [&] { return c.Localiza; }, [&] { return c.Venda; }, [&] { return c.Linha; }),
                  c.Esperada)
            << c.Marcadas << c.Localiza << c.Venda << c.Linha;

    const auto comercial = [](const QString& v) { return QStringLiteral("venda ") + v; };
    const auto legado = [] { return QStringLiteral("legado"); };
    // The note has to be located first; then a sale identifier leads to the commercial path and an
    // empty one to the legacy path.
    EXPECT_EQ(ProcessarNotaSelecionada([] { return true; }, [] { return QStringLiteral("V"); }, comercial, legado),
              QStringLiteral("venda V"));
    EXPECT_EQ(ProcessarNotaSelecionada([] { return true; }, [] { return QString(); }, comercial, legado),
              QStringLiteral("legado"));
    try {
        (void)ProcessarNotaSelecionada([] { return false; }, [] { return QString(); }, comercial, legado);
        // Reached only if nothing was thrown. The explicit try is there because the message
        // matters as well as the type.
        ADD_FAILURE();
    } catch (const EInvalidOpException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Cupom nao encontrado no filtro atual."));
    }
}

TEST(ManutencaoNFCe, CachesCarregamUmaVezAteInvalidar) {
    TCacheXMLCupomNFCe xml;
    int leituras = 0;
    const QDateTime emissao(QDate(2026, 3, 1), QTime(10, 0));
    // Counts the real loads. The date is ignored in the text, so the reload one second later shows
    // in leituras and not in the XML returned.
    const auto carregar = [&](int terminal, const QDateTime&) {
        ++leituras;
        return QStringLiteral("<xml%1/>").arg(terminal);
    };
    EXPECT_EQ(xml.Ler(1, emissao, carregar), QStringLiteral("<xml1/>"));
    EXPECT_EQ(xml.Ler(1, emissao, carregar), QStringLiteral("<xml1/>"));
    EXPECT_EQ(leituras, 1);
    (void)xml.Ler(1, emissao.addSecs(1), carregar);
    // Terminal and emission time together identify the cached XML: the same terminal one second
    // later is another receipt and has to be loaded.
    EXPECT_EQ(leituras, 2);
    xml.Invalidar();
    (void)xml.Ler(1, emissao.addSecs(1), carregar);
    EXPECT_EQ(leituras, 3);

    TCalendarioPrazoNFCe calendario;
    int cargas = 0;
    // Terminal 9 stands for an unreadable calendar; the count goes up before the exception, so a
    // failed load is counted too.
    const auto ler = [&](int terminal) {
        ++cargas;
        if (terminal == 9) throw EInvalidOpException(QStringLiteral("Calendario fiscal ilegivel"));
        TCalendarioFiscal c;
        c.Fonte = QStringLiteral("terminal %1").arg(terminal);
        return c;
    };
    calendario.Atualizar(1, ler);
    calendario.Atualizar(1, ler);
    EXPECT_EQ(cargas, 1);
    EXPECT_EQ(calendario.Calendario().Fonte, QStringLiteral("terminal 1"));
    calendario.Invalidar();
    calendario.Atualizar(1, ler);
    EXPECT_EQ(cargas, 2);
    // Changing terminal reloads without a call to Invalidar. The failure is caught and leaves an
    // empty calendar, since keeping the one of terminal 1 would give deadlines from the wrong
    // source. Erro holds a fixed text for the operator, not the exception's message.
    calendario.Atualizar(9, ler);
    EXPECT_EQ(calendario.Calendario().Fonte, QString());
    EXPECT_EQ(calendario.Erro(), QStringLiteral("Prazo legal nao apurado: confira o calendario fiscal deste terminal "
                                                "em /CONFIG. A fila de envio continua ativa."));

    // An error already known from the calendar is passed on as the message of the result, in place
    // of the blank one the calculation would give.
    EXPECT_EQ(ApurarPrazoOffline(calendario.Erro(), [] { return TPrazoOffline{}; }).Mensagem, calendario.Erro());
    // With no earlier error, an exception from the calculation itself is turned into a result that
    // is not Apurado. Its text points to the XML as well as the calendar, as either may be the
    // cause.
    const TPrazoOffline falhou =
        ApurarPrazoOffline({}, []() -> TPrazoOffline { throw EArgumentException(QStringLiteral("XML sem emissao")); });
    EXPECT_FALSE(falhou.Apurado);
    EXPECT_EQ(falhou.Mensagem, QStringLiteral("Prazo legal nao apurado: confira o XML e o calendario fiscal. A fila "
                                              "de envio continua ativa."));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Manutencao
