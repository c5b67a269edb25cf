// "Resolver pendência" of the maintenance window: each marked note (or the
// current row) resolved through ResolverPendencia with the window's own
// operations, one line per note and a summary, the batch tax review of
// marked legacy coupons, the supervised corrections it opens, and the
// follow-up of the sales handed back to the fiscal queue.
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QTimer>

#include "fiscal_maintenance/telas/TelaCorrecaoTotaisNFCe.h"
#include "fiscal_maintenance/telas/TelaManutencaoNFCe.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/AoSair.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/legacy/CupomLegado.h"
#include "nfce/pending/AgruparPendenciasNFCe.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Fiscal::Manutencao {

using BancoDados::TRegistro;
using Correcoes::TRevisaoCFOPLegado;
using Mensagens::TMensagemControl;

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString TituloLote = QStringLiteral("Pendencias de NFC-e");
constexpr int NaoPorPadrao = 0x100;

QString TextoDataHora(const QDateTime& d) { return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

bool Sim(Mensagens::TModalResult r) { return r == Mensagens::mrYes; }

// Number (characters 26-34) or series (23-25) of a 44-digit key; 0 when not numeric.
int ParteDaChave(const QString& chave, int inicio, int tamanho) {
    // inicio counts from 1 and mid from 0, hence the subtraction: 26 and 9 take offsets 25 to 33.
    // Nine digits fit an int. A key too short leaves an empty text, which yields 0 too.
    bool ok = false;
    const int valor = chave.mid(inicio - 1, tamanho).toInt(&ok);
    return ok ? valor : 0;
}

} // namespace

// Finds the note again by terminal, emission time and key, and makes it the current row. The other
// methods work on Linha(), so this is what decides which coupon they treat. A null key matches
// only a null key, not an empty one. When nothing matches, the selection stays where it was and
// the result is false.
bool TFrmNFCeManutencao::LocalizarNota(const TRegistro& nota) {
    const bool semChave = nota.Nulo("DFE_CHAVE");
    const QString chave = nota.Texto("DFE_CHAVE").trimmed();
    const int i = ProcurarCupom([&](const TRegistro& r) {
        return r.Inteiro("ECF") == nota.Inteiro("ECF") && r.DataHora("DT_EMISSAO") == nota.DataHora("DT_EMISSAO") &&
               (semChave ? r.Nulo("DFE_CHAVE") : !r.Nulo("DFE_CHAVE") && r.Texto("DFE_CHAVE").trimmed() == chave);
    });
    if (i >= 0) GridNFCe->setCurrentCell(i, 1);
    return i >= 0;
}

// Runs the whole action: collects the notes, asks once, resolves them one by one with the fiscal
// status hidden, then refreshes the grid, starts the follow-up of the queue and shows the summary.
// A second click during the action returns at the first line.
void TFrmNFCeManutencao::ResolverPendenciaClick() {
    if (FResolvendoPendencia || FCupons.isEmpty()) return;
    // Copies of the rows, not their indices. LocalizarNota looks each one up by its content, so a
    // list that changed in between is noticed instead of another coupon being treated.
    QList<TRegistro> notas;
    for (int i : LinhasMarcadas())
        notas.append(FCupons[i]);
    // Without marks the current row is the only note, and n = 1 then opens the steps reserved for
    // a single note.
    if (notas.isEmpty() && Linha()) notas.append(*Linha());
    if (notas.isEmpty()) return;
    const int n = int(notas.size());
    QStringList produtos;

    // Raised before the first dialog: dialogs run the event loop, and AcompanharFilaTimer skips
    // its work while this flag is up.
    FResolvendoPendencia = true;
    ResolverPendencia->setEnabled(false);
    // Undoes the state on every way out, including a declined question and an exception. The batch
    // proposal is dropped here so that an authorization given for these notes can't cover those of
    // a later click. The menu is refreshed last, once the flag is down.
    struct TFimResolucao {
        TFrmNFCeManutencao* Tela;
        ~TFimResolucao() {
            Tela->FRevisaoLote = {};
            Tela->FNotasRevisaoLote.clear();
            Tela->FResolvendoPendencia = false;
            Infraestrutura::ExecutarAoSair("menu da manutencao de NFC-e", [this] { Tela->AtualizarMenu(); });
        }
    } fim{this};

    if (!Sim(TMensagemControl::ShowConfirmacao(QStringLiteral("Resolver as pendencias de %1 nota(s)? O PDV pode tratar "
                                                              "notas dos ultimos dois meses, preservando vendas e "
                                                              "pagamentos.")
                                                   .arg(n))))
        return;

    int concluidas = 0;
    int semAcao = 0;
    // Stays 0 until the wait message has been opened, so the closing step below leaves alone a
    // wait that never started.
    Mensagens::TIdEspera espera = 0;
    const QString porNota = ExecutarComStatusFiscalOculto(
        FContexto.ExibeStatusFiscal ? FContexto.ExibeStatusFiscal : std::function<bool()>([] { return false; }),
        FContexto.DefinirExibicaoStatusFiscal ? FContexto.DefinirExibicaoStatusFiscal
                                              : std::function<void(bool)>([](bool) {}),
        [&] { espera = TMensagemControl::IniciarEspera(QStringLiteral("Resolvendo pendencias de NFC-e...")); },
        [&] {
            // Comes before the first note is resolved, as the batch proposal has to describe the
            // notes as they were selected. It also moves the current row, which does no harm
            // because each note is located again below.
            PrepararRevisaoLote(notas);
            return ResumirResultadosResolucao(
                n,
                [&](int indice, QString& nota, QString& mensagem) {
                    // Without this stop the steps below would act on whatever row is current,
                    // which may be another coupon.
                    if (!LocalizarNota(notas[indice]))
                        throw EInvalidOpException(QStringLiteral(
                            "A nota mudou desde a seleção. Clique em Filtrar e selecione a nota novamente."));
                    const TRegistro& r = *Linha();
                    const QString chave = r.Texto("DFE_CHAVE").trimmed();
                    int numero = r.Inteiro("DFE_NUMERO");
                    int serie = r.Inteiro("DFE_SERIE");
                    // Old rows may lack the number while the key has it. Number and series are
                    // then both taken from the key, so they belong to the same document.
                    if (numero <= 0 && chave.size() == 44) {
                        numero = ParteDaChave(chave, 26, 9);
                        serie = ParteDaChave(chave, 23, 3);
                    }
                    if (numero > 0 || chave.size() == 44)
                        nota = QStringLiteral("NFC-e %1, serie %2").arg(numero).arg(serie);
                    // n == 1 is passed as permission for the steps that need someone at the screen
                    // for that note, such as importing a file, signing again or conciliating. In a
                    // batch those are left out and the note gets a text telling what to do.
                    mensagem = ResolverCupomAtual(
                        n == 1,
                        [&](const TResultadoResolucaoPendencia& resultado) {
                            // Only rpConcluida counts. Notes handed to the queue, refused or
                            // failed are all reported as pending: 3 concluded out of 5 leaves 2.
                            if (resultado.Situacao == rpConcluida) ++concluidas;
                        },
                        true,
                        [&](const Correcoes::TDiagnosticoItemNFCe& d) {
                            // Repeated products are kept on purpose, since the grouping in the
                            // summary turns the repetitions into a quantity per product.
                            if (d.Situacao == siIdentificado) produtos << d.CodigoProduto;
                        });
                },
                [&](int indice) {
                    return QStringLiteral("Caixa %1, cupom de %2")
                        .arg(notas[indice].Inteiro("ECF"))
                        .arg(TextoDataHora(notas[indice].DataHora("DT_EMISSAO")));
                },
                true, semAcao);
        },
        [&] {
            if (espera) TMensagemControl::ConcluirEspera(espera);
        });

    AtualizarMantendoPosicao();
    // The list was filled by AcompanharVenda while the notes were resolved. The timer follows
    // those sales for at most 120 seconds from here.
    if (!FAcompanhamentos.isEmpty()) {
        FAtualizarFilaAte = Kestro::Relogio::Agora().addSecs(120);
        TimerAcompanharFila->start();
    }
    QString resumo = QStringLiteral("%1 concluida(s). %2 ainda pendente(s).").arg(concluidas).arg(n - concluidas);
    if (FContexto.ConferirNumeracao) {
        const QString numeracao = FContexto.ConferirNumeracao();
        if (!numeracao.isEmpty()) resumo += CRLF + numeracao;
    }
    if (n > 1 && !produtos.isEmpty()) {
        resumo += CRLF + QStringLiteral("Itens a conferir por produto:");
        for (const TGrupoProdutoNFCe& g : AgruparProdutosNFCe(produtos))
            resumo += CRLF + QStringLiteral("Produto %1: %2 nota(s).").arg(g.Produto).arg(g.Quantidade);
    }
    // The text of each note goes into the guidance of a message that can be copied; without it a
    // plain information box shows just the totals.
    if (!porNota.isEmpty()) {
        Mensagens::TMensagem m = Mensagens::TMensagem::Criar(Mensagens::tmAviso, TituloLote, resumo);
        m.Orientacao = porNota;
        m.PermitirCopiar = true;
        m.Codigo = QStringLiteral("NFCE-LOTE");
        TMensagemControl::ShowMensagem(m);
    } else {
        TMensagemControl::ShowInformacao(TituloLote, resumo);
    }
}

// Examines all the selected notes and builds the single proposal that may be authorized once for
// the batch. The state is cleared first, so when the context lacks one of the two tax operations
// the batch is empty and ConfirmarCorrecaoTributariaLegada has no batch to rely on. As a side
// effect the current row ends on one of the notes.
void TFrmNFCeManutencao::PrepararRevisaoLote(const QList<TRegistro>& notas) {
    FRevisaoLote = {};
    FNotasRevisaoLote.clear();
    if (!FContexto.Resolucao.ExaminarTributacaoLegada || !FContexto.Resolucao.CorrigirTributacaoLegada) return;
    FRevisaoLote = MontarRevisaoLote(
        int(notas.size()),
        [&](int indice) {
            TNotaRevisaoLote nota;
            nota.Encontrada = LocalizarNota(notas[indice]);
            if (nota.Encontrada) {
                nota.Cupom = CupomDaLinha(*Linha());
                // The XML isn't carried in the note; the next callback reads it from the current
                // row, which is right only while the note just located is still the current one.
                nota.Cupom.XML.clear();
                nota.VendaPersistida = !VendaDaLinha().isEmpty();
            }
            return nota;
        },
        [this] { return XMLLinha(); },
        [this](const TCupomLegadoConsulta& cupom) {
            TRevisaoCFOPLegado proposta;
            FContexto.ExecutarOperacaoLegada([&] { proposta = FContexto.Resolucao.ExaminarTributacaoLegada(cupom); });
            return proposta;
        },
        Referencia());
    for (const TCupomLegadoConsulta& c : FRevisaoLote.CuponsConferidos())
        FNotasRevisaoLote +=
            QStringLiteral("NFC-e %1, série %2, terminal %3").arg(c.Numero).arg(c.Serie).arg(c.Terminal) + CRLF;
    // Removes the last line break, since the question that shows this list adds its own. An empty
    // list has nothing to remove.
    FNotasRevisaoLote.chop(CRLF.size() * (FNotasRevisaoLote.isEmpty() ? 0 : 1));
}

// Resolves the current row in three steps: reads the facts of the coupon into cupom, fills op with
// the operations this context and these permissions allow, and lets ResolverPendencia choose among
// them. The result becomes the text for the operator. An operation left unset is one that isn't
// available. The early returns give only a text and never call aoResultado, so the batch counts
// those notes as pending.
QString TFrmNFCeManutencao::ResolverCupomAtual(
    bool permitirImportacao, const std::function<void(const TResultadoResolucaoPendencia&)>& aoResultado,
    bool permitirRevisao, const std::function<void(const Correcoes::TDiagnosticoItemNFCe&)>& aoItem) {
    const TRegistro* linha = Linha();
    if (!linha) return {};
    // A copy, because the manual review can refresh the grid while r is still needed after
    // ResolverPendencia for the total, the terminal and the emission time.
    const TRegistro r = *linha;
    const auto documentoPrincipal = [this](const QString& venda) {
        return FContexto.Comercial.DocumentoPrincipal(venda);
    };

    // The search was by a key that this row doesn't carry. It goes on only if the main document of
    // the row's sale has that very key; otherwise the link is unproven and the operator could
    // regularize another note.
    if (!FChaveConsultada.isEmpty() && r.Texto("DFE_CHAVE").trimmed() != FChaveConsultada) {
        const QString venda = VendaDaLinha();
        if (venda.isEmpty() || !FContexto.Comercial.DocumentoPrincipal ||
            documentoPrincipal(venda).Chave != FChaveConsultada)
            return QStringLiteral("A chave foi localizada no historico, mas o cupom ou o documento fiscal atual nao "
                                  "confirma o vinculo. Confira com o supervisor antes de regularizar.");
    }
    TCupomParaResolver cupom;
    cupom.NFCe = r.Inteiro("DFE_MODELO") == 65;
    cupom.Finalizado = r.Texto("SITUACAO") == QLatin1String("F");
    // These two refusals come before any operation exists, so an open sale or a coupon of another
    // model is never sent or changed from here.
    if (!cupom.Finalizado)
        return QStringLiteral("Venda ainda nao finalizada. Confira a situacao no caixa antes de regularizar.");
    if (!cupom.NFCe)
        return QStringLiteral("O cupom nao esta identificado como NFC-e. Confira o vinculo fiscal com o supervisor.");
    cupom.Chave = r.Texto("DFE_CHAVE").trimmed();
    cupom.Protocolo = r.Texto("DFE_PROTOCOLO").trimmed();
    const int status = r.Inteiro("DFE_STATUS");
    const QString mensagemStatus = r.Texto("DFE_STATUS_MSG");
    const TResolucaoManutencaoNFCe& res = FContexto.Resolucao;
    const auto legada = [this](const std::function<void()>& operacao) { FContexto.ExecutarOperacaoLegada(operacao); };
    const int ambiente = FContexto.AmbienteFiscal ? FContexto.AmbienteFiscal() : 0;
    // Out of the period nothing is changed. At most, when there is a protocol, the XML is compared
    // with the key, and if it belongs to another key the status of both is reported. In the other
    // cases the text only sends the operator to the fiscal query or the supervisor.
    if (!DataNoPeriodoDeConsulta(Referencia(), r.DataHora("DT_EMISSAO").date())) {
        if (res.ConsultarSituacaoChave && res.LeitorXMLLegado && !cupom.Protocolo.isEmpty()) {
            const QString xml = XMLLinha();
            TSituacaoXMLLegado d = xlRecuperar;
            legada([&] {
                d = DiagnosticarXMLLegado(cupom.Chave, xml, cupom.Protocolo, *res.LeitorXMLLegado,
                                          r.Texto("DFE_NFCE_OFFLINE") == QLatin1String("S"), ambiente, status);
            });
            if (d == xlOutraChave) return DiagnosticarChavesDivergentes(cupom.Chave, cupom.Protocolo, xml);
        }
        return QStringLiteral(
            "Fora do periodo de tratamento. Confira o protocolo pela consulta fiscal ou encaminhe ao supervisor.");
    }
    // The number must be at least 1, but a series of 0 is accepted; only a null one counts as
    // missing.
    cupom.TemNumeroESerie = r.Inteiro("DFE_NUMERO") >= 1 && !r.Nulo("DFE_SERIE");
    cupom.ImportacaoPermitida = permitirImportacao;
    cupom.ExigeReassinatura =
        r.Texto("DFE_NFCE_OFFLINE") == QLatin1String("S") && FalhaAssinaturaLegada(status, mensagemStatus);
    cupom.RejeicaoTributaria = RejeicaoTratavelLegada(status, mensagemStatus);

    // Working copy shared by the lambdas below through references. DiagnosticarXML fills it, and
    // the import, recovery, tax and conciliation operations read it, so the diagnosis has to run
    // before them. As op refers to locals of this call, it must not be kept after the method
    // returns.
    TCupomLegadoConsulta legado;
    bool revisaoAplicada = false;
    const auto releerXML = [&] {
        // The cache goes first, or XMLLinha could hand back the text from before the change.
        FCacheXMLCupom.Invalidar();
        legado.XML = XMLLinha();
    };

    TOperacoesResolverPendencia op;
    op.BuscarVenda = [this] { return VendaDaLinha(); };
    op.ProcessarVenda = [&, this](const QString& venda) {
        // Asks for the document again at each use, since its state changes between the first
        // attempt and the test after it.
        const auto preparado = [&] {
            return FContexto.Comercial.DocumentoPrincipal &&
                   documentoPrincipal(venda).Estado == EstadoDocumentoFiscal::Preparado;
        };
        TResultadoProcessamentoNFCe p;
        // A document prepared and never sent (a correction just rewrote it) has nothing to query.
        if (preparado())
            p.Situacao = pnIntervencao;
        else if (permitirImportacao && permitirRevisao && FContexto.Comercial.ProcessarComReassinatura)
            p = FContexto.Comercial.ProcessarComReassinatura(venda, true, true, [this](const TDocumentoFiscal& d) {
                if (!FContexto.IdentificarSupervisorReassinatura) return 0;
                if (!Sim(TMensagemControl::ShowConfirmacao(
                        QStringLiteral("Reassinar e reenviar a NFC-e %1, serie %2, com o certificado atual? A chave "
                                       "original sera mantida.")
                            .arg(d.Numero)
                            .arg(d.Serie),
                        NaoPorPadrao)))
                    return 0;
                return FContexto.IdentificarSupervisorReassinatura();
            });
        else
            p = FContexto.Comercial.Processar(venda, true, true);
        // The second call, with both flags false, happens only if the document is still prepared
        // after the step above, including when that step was skipped. An authorized note never
        // gets here again.
        if (p.Situacao != pnAutorizada && preparado()) p = FContexto.Comercial.Processar(venda, false, false);
        // These outcomes may still need printing or may change in the queue, so the timer follows
        // the sale. The call made after the items review passes permitirRevisao false and adds
        // nothing to the follow-up.
        if (permitirRevisao &&
            (p.Situacao == pnOcupada || p.Situacao == pnAutorizada || p.Situacao == pnAguardandoConsulta))
            AcompanharVenda(venda);
        return p;
    };
    if (permitirImportacao && FContexto.Comercial.DocumentoPrincipal && FContexto.Comercial.CorrigirTotais)
        op.RegularizarCRT = [this](const QString& venda, const QString& id, TResultadoResolucaoPendencia& resultado) {
            return RegularizarRegime180(venda, id, resultado);
        };
    // Reloads legado from the current row, with the trimmed key and protocol, and classifies its
    // XML. Every run replaces what earlier operations left in the copy.
    op.DiagnosticarXML = [&, this] {
        ExigirDocumentoLegado(false);
        legado = CupomDaLinha(*Linha());
        legado.Chave = cupom.Chave;
        legado.Protocolo = cupom.Protocolo;
        const bool rejeicaoRegime = cupom.RejeicaoTributaria == 180 || cupom.RejeicaoTributaria == 386;
        // For rejections 180 and 386 a missing number or series is taken from the key, but the
        // absence flags stay raised for now: the values are only candidates until the diagnosis
        // agrees.
        if (legado.Chave.size() == 44 && rejeicaoRegime) {
            if (legado.NumeroAusente) legado.Numero = ParteDaChave(legado.Chave, 26, 9);
            if (legado.SerieAusente) legado.Serie = ParteDaChave(legado.Chave, 23, 3);
        }
        if (!res.LeitorXMLLegado) throw EInvalidOpException(QStringLiteral("Leitor do XML legado indisponivel"));
        // Starting value, kept if the operation ends without assigning a diagnosis.
        TSituacaoXMLLegado d = xlRecuperar;
        legada([&] {
            d = DiagnosticarXMLLegado(legado.Chave, legado.XML, legado.Protocolo, *res.LeitorXMLLegado, legado.Offline,
                                      ambiente, status);
        });
        // The diagnosis found the XML fit to query or send, so the number and series taken from
        // the key are accepted. Lowering the flags is what lets IdentidadeLegadaConfirmada answer
        // true.
        if (d == xlConsultarOuEnviar && legado.Chave.size() == 44 && rejeicaoRegime && legado.Numero > 0 &&
            legado.Serie > 0) {
            legado.NumeroAusente = false;
            legado.SerieAusente = false;
        }
        return d;
    };
    op.IdentidadeLegadaConfirmada = [&] {
        return !legado.NumeroAusente && !legado.SerieAusente && legado.Numero >= 1 && legado.Serie >= 1;
    };
    op.ImportarOriginal = [&, this] {
        // False covers a missing operation, a declined question and, below, a file dialog closed
        // without a choice; in none of them is the coupon touched.
        if (!res.ImportarXMLCupom ||
            !Sim(TMensagemControl::ShowConfirmacao(QStringLiteral("Deseja importar o XML original desta NFC-e?"))))
            return false;
        const QString arquivo =
            QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Arquivos XML (*.XML)"), nullptr,
                                         QFileDialog::DontUseNativeDialog);
        if (arquivo.isEmpty()) return false;
        legada([&] { res.ImportarXMLCupom(legado, arquivo); });
        releerXML();
        return true;
    };
    op.RecuperarLegado = [&, this](bool enviar, bool completar) {
        // Legacy processing already under way would compete for the same note, so this one is
        // refused with a message instead of waiting.
        if (FContexto.ProcessamentoLegadoAtivo && FContexto.ProcessamentoLegadoAtivo())
            throw EInvalidOpException(
                QStringLiteral("Aguarde o processamento fiscal em andamento e confira a situacao da nota."));
        TRetornoFiscal t;
        legada([&] { t = res.ConsultarCupomLegado(legado, enviar, completar); });
        return t;
    };
    op.RevisaoAplicouCorrecao = [&] { return revisaoAplicada; };
    // Only rejections 778 and 806 are diagnosed by item. The diagnosis also goes to aoItem, from
    // which the batch gathers its products.
    if ((status == 778 || status == 806) && FContexto.DiagnosticarItemFiscal)
        op.DiagnosticarRejeicaoItem = [&, this] {
            const Correcoes::TDiagnosticoItemNFCe d =
                FContexto.DiagnosticarItemFiscal(status, mensagemStatus, XMLLinha());
            if (aoItem) aoItem(d);
            return TextoDiagnosticoItem(d);
        };
    if (res.ConsultarSituacaoChave)
        op.DiagnosticarChavesDivergentes = [&, this] {
            return DiagnosticarChavesDivergentes(cupom.Chave, cupom.Protocolo, XMLLinha());
        };
    // Shared by the two sources of copies. The XML is read again only when a copy was restored;
    // otherwise legado keeps what it had.
    const auto recuperarCopia = [&](const std::function<bool(const TCupomLegadoConsulta&)>& recuperar) {
        bool restaurado = false;
        legada([&] { restaurado = recuperar(legado); });
        if (restaurado) releerXML();
        return restaurado;
    };
    if (res.RecuperarXMLDoHistorico)
        op.RecuperarXMLDoHistorico = [&] { return recuperarCopia(res.RecuperarXMLDoHistorico); };
    if (res.RecuperarXMLDeArquivos)
        op.RecuperarXMLDeArquivos = [&] { return recuperarCopia(res.RecuperarXMLDeArquivos); };
    if (res.CorrigirTributacaoLegada) {
        op.CorrigirICMSTotalLegado = [&, this](const QString& motivo) {
            GravarRevisaoTributariaLegada(legado, motivo, {});
            releerXML();
        };
        const int c = cupom.RejeicaoTributaria;
        // In a batch the supervised tax correction is offered for these four rejections only.
        // Another one, such as 382, must be opened on a single note.
        if (permitirImportacao || c == 180 || c == 386 || c == 778 || c == 806)
            op.RegularizarTributacaoLegada = [&, this] {
                const bool gravada = ConfirmarCorrecaoTributariaLegada(legado);
                if (gravada) releerXML();
                return gravada;
            };
    }
    if (permitirImportacao && res.BuscarConciliacao && res.RegistrarConciliacao)
        op.ConciliarLegado = [&, this] { return ConfirmarConciliacao(legado); };
    if (res.ReassinarLegado)
        op.ReassinarLegado = [&] {
            TRetornoFiscal t;
            legada([&] { t = res.ReassinarLegado(legado); });
            return t;
        };
    // Opens the review and finds out whether it changed something by comparing the XML before and
    // after, since the text it returns doesn't tell.
    if (permitirRevisao)
        op.RevisarXMLManual = [&, this](const QString& venda) -> QString {
            if (venda.isEmpty()) {
                const QString antes = XMLLinha();
                QString mensagem = RevisarTotaisOuClassificacao(venda, permitirImportacao, aoItem);
                // Without this the comparison could read the cached text and miss the change. A
                // changed XML reloads legado, so the operations that follow work on the new
                // content, and the guidance of the review is dropped.
                FCacheXMLCupom.Invalidar();
                if (Linha() && XMLLinha() != antes) {
                    legado = CupomDaLinha(*Linha());
                    legado.Chave = cupom.Chave;
                    legado.Protocolo = cupom.Protocolo;
                    mensagem.clear();
                }
                return mensagem;
            }
            const QString antes =
                FContexto.Comercial.DocumentoPrincipal ? documentoPrincipal(venda).XMLPreparado : QString();
            const QString mensagem = RevisarTotaisOuClassificacao(venda, permitirImportacao, aoItem);
            if (FContexto.Comercial.DocumentoPrincipal) {
                const TDocumentoFiscal depois = documentoPrincipal(venda);
                // Being different isn't enough: the new XML counts as an applied correction only
                // if the document is now prepared or authorized. RevisaoAplicouCorrecao reports
                // this value.
                revisaoAplicada = depois.XMLPreparado != antes && (depois.Estado == EstadoDocumentoFiscal::Preparado ||
                                                                   depois.Estado == EstadoDocumentoFiscal::Autorizado);
            }
            return mensagem;
        };

    // The lambdas above run inside this call, so r, legado and revisaoAplicada are all still
    // alive.
    const TResultadoResolucaoPendencia resultado = Manutencao::ResolverPendencia(cupom, op);
    if (aoResultado) aoResultado(resultado);

    QString mensagem = resultado.Orientacao;
    // Gives the supervisor the facts to look for the note by hand, the total and the coupon's own
    // records, as there is no XML to work from.
    if (resultado.XMLOriginalAusente) {
        if (!r.Nulo("VL_TOTAL"))
            mensagem += QStringLiteral(" Total registrado no cupom ") +
                        Vendas::FormatarMoeda(r.Moeda("VL_TOTAL"), QLocale()) + QStringLiteral(".");
        if (FContexto.ResumirRegistrosDoCupom)
            mensagem +=
                QStringLiteral(" ") + FContexto.ResumirRegistrosDoCupom(r.Inteiro("ECF"), r.DataHora("DT_EMISSAO"));
    }
    const auto confirmado = [this](int cstat) {
        return FContexto.StatusLegadoConfirmado && FContexto.StatusLegadoConfirmado(cstat);
    };
    if (resultado.TemRetornoLegado) {
        if (!mensagem.isEmpty()) mensagem += QStringLiteral(" ");
        mensagem += TextoRetornoLegado(resultado.RetornoLegado, confirmado(resultado.RetornoLegado.CStat), QString());
    }
    // Used only when nothing else was said. The status is the one read at the start, so this
    // describes a note that was already authorized before the action.
    if (mensagem.isEmpty() && confirmado(status) && !cupom.Protocolo.isEmpty())
        mensagem = QStringLiteral("Autorizada. Protocolo ") + cupom.Protocolo + QStringLiteral(".");
    // A note that needs someone's intervention never ends with an empty text.
    if (resultado.Situacao == rpIntervencao && mensagem.trimmed().isEmpty())
        mensagem = QStringLiteral("Situacao fiscal inconclusiva. Confira a nota antes de tentar novamente.");
    return mensagem;
}

// Decides whether a manual review applies to the rejection and which one. An empty text means that
// none does. For a coupon without a sale the choice depends on the offline mark; for a sale it
// depends on the state and rejection of its main document.
QString TFrmNFCeManutencao::RevisarTotaisOuClassificacao(
    const QString& venda, bool permitir, const std::function<void(const Correcoes::TDiagnosticoItemNFCe&)>& aoItem) {
    // In a batch no window is opened; the text asks for the note to be selected alone.
    const auto abrir = [&] {
        if (!permitir)
            return QStringLiteral(
                "Revisao manual disponivel. Selecione esta nota individualmente em Resolver pendencia.");
        RevisarXMLSelecionado(venda);
        return QStringLiteral("Revisao manual encerrada. Confira o resultado da nota na grade.");
    };
    if (venda.isEmpty()) {
        const TRegistro* r = Linha();
        if (!r) return {};
        // A note that isn't offline is reviewed only if the operator agrees. An offline one,
        // below, goes straight to the window, provided that its rejection can be corrected by
        // file.
        if (r->Texto("DFE_NFCE_OFFLINE") != QLatin1String("S")) {
            if (permitir && FContexto.Legada.RevisarTotais &&
                Sim(TMensagemControl::ShowConfirmacao(
                    QStringLiteral("Deseja revisar os itens e totais antes de continuar a regularizacao?"),
                    NaoPorPadrao)))
                return abrir();
            return {};
        }
        if (FContexto.Legada.CorrigirTotais && Correcoes::RejeicaoCorrigivelPorArquivo(r->Inteiro("DFE_STATUS")))
            return abrir();
        return {};
    }
    if (!FContexto.Comercial.DocumentoPrincipal || !FContexto.Comercial.CorrigirTotais) return {};
    const TDocumentoFiscal doc = FContexto.Comercial.DocumentoPrincipal(venda);
    if (doc.Estado != EstadoDocumentoFiscal::Rejeitado) return {};
    // Comes before the protocol and totals tests, because these rejections are about the
    // classification of an item and have their own dialog.
    if ((doc.CStat == 778 || doc.CStat == 806) && FContexto.DiagnosticarItemFiscal)
        return RevisarClassificacaoVenda(venda, doc, aoItem);
    if (!doc.Protocolo.isEmpty()) return {};
    // One of the three conditions is enough: payment rejection 392, a rejection of sums, or an
    // offline emission whose rejection allows correction.
    if (!Correcoes::PodeCorrigir392(doc) && !Correcoes::RejeicaoDeSomatorio(doc.CStat) &&
        !Correcoes::CorrecaoOfflinePermitida(doc.TipoEmissao, doc.CStat))
        return {};
    return abrir();
}

// Handles an item's classification in a fixed order: diagnosis, proposal from the register,
// confirmation, supervisor, reason, and only then the correction. Every exit before the last line
// leaves the document as it was and returns the diagnosis, with the cause added when there is a
// proposal operation.
QString TFrmNFCeManutencao::RevisarClassificacaoVenda(
    const QString& venda, const TDocumentoFiscal& doc,
    const std::function<void(const Correcoes::TDiagnosticoItemNFCe&)>& aoItem) {
    const Correcoes::TDiagnosticoItemNFCe d =
        FContexto.DiagnosticarItemFiscal(doc.CStat, doc.Mensagem, doc.XMLPreparado);
    if (aoItem) aoItem(d);
    const QString texto = TextoDiagnosticoItem(d);
    if (!FContexto.Comercial.ExaminarClassificacao) return texto;
    const TRevisaoCFOPLegado p = FContexto.Comercial.ExaminarClassificacao(venda);
    if (!p.PodeCorrigir())
        return texto + QStringLiteral(" Corrija o NCM ou CEST no cadastro do produto na retaguarda e atualize os "
                                      "cadastros deste caixa antes de revisar novamente.");
    const QString pergunta =
        QStringLiteral("Corrigir %1 do item %2 na NFC-e %3, serie %4?")
            .arg(p.CampoClassificacao)
            .arg(p.ItemClassificacao)
            .arg(doc.Numero)
            .arg(doc.Serie) +
        CRLF + QStringLiteral("XML original: ") + p.ValorClassificacaoOriginal + CRLF +
        QStringLiteral("Proposta do cadastro: ") + p.ValorClassificacaoProposto + CRLF +
        QStringLiteral("Confirme a classificacao vigente na data da venda. Os demais dados serao preservados.");
    // The supervisor is asked only after a yes, and a context without a validator refuses the
    // correction instead of skipping the authorization.
    if (!Sim(TMensagemControl::ShowConfirmacao(pergunta, NaoPorPadrao)) || !FContexto.ValidarSupervisor ||
        !FContexto.ValidarSupervisor())
        return texto + QStringLiteral(" Correcao nao autorizada; nenhuma alteracao aplicada.");
    QString motivo;
    if (!Apresentacao::SolicitarJustificativaPDV(
            QStringLiteral("Corrigir classificacao da NFC-e"),
            QStringLiteral("Informe o motivo da correcao para auditoria (15 a 880 caracteres)."), motivo, 15, 880))
        return texto + QStringLiteral(" Correcao cancelada; nenhuma alteracao aplicada.");
    Correcoes::TPedidoCorrecaoTotaisNFCe pedido = Correcoes::TPedidoCorrecaoTotaisNFCe::CriarComercial(
        venda, doc.ID, FContexto.OperadorAtual ? FContexto.OperadorAtual() : 0);
    pedido.Motivo = motivo;
    // The request takes along the very proposal that was shown and confirmed, not just the order
    // to correct.
    pedido.ClassificacaoConferida = p;
    return FContexto.Comercial.CorrigirTotais(pedido).Mensagem;
}

// Entry to the manual review of the current row. A sale goes to the dialog of its document. A
// coupon without one must have no protocol, and then goes to the offline dialog or to the items
// review. A row that can't be reviewed raises an exception, so the callers continue only after a
// real review.
void TFrmNFCeManutencao::RevisarXMLSelecionado(const QString& venda) {
    ExigirPeriodoDeTratamento();
    if (!venda.isEmpty()) {
        AbrirCorrecaoTotais(venda);
        return;
    }
    ExigirDocumentoLegado(false);
    const TRegistro* r = Linha();
    if (!r) throw EInvalidOpException(QStringLiteral("Nenhum nota foi selecionada, não é possível continuar!"));
    if (!r->Texto("DFE_PROTOCOLO").trimmed().isEmpty())
        throw EInvalidOpException(QStringLiteral("NFC-e selecionada já foi enviada, processo interronpido!"));
    if (r->Texto("DFE_NFCE_OFFLINE") == QLatin1String("S")) {
        AbrirCorrecaoTotaisLegada();
        return;
    }
    const Mensagens::TIdEspera espera =
        TMensagemControl::IniciarEspera(QStringLiteral("Aguarde, processando itens do cupom fiscal..."));
    // Clears the fiscal documents and closes the wait on leaving, even when the processing throws;
    // otherwise the wait message would stay on the screen.
    struct TFim {
        TFrmNFCeManutencao* Tela;
        Mensagens::TIdEspera Espera;
        ~TFim() {
            Infraestrutura::ExecutarAoSair("documentos da revisao de itens", Tela->FContexto.LimparNotasFiscais);
            Infraestrutura::ExecutarAoSair("espera da revisao de itens",
                                           [this] { TMensagemControl::ConcluirEspera(Espera); });
        }
    } fim{this, espera};
    ProcessarItensETotaisCupom();
}

void TFrmNFCeManutencao::ProcessarItensETotaisCupom() {
    ExigirDocumentoLegado(false);
    TCupomLegadoConsulta cupom = CupomDaLinha(*Linha());
    cupom.XML = XMLLinha();
    // Set by the first callback when the review records something. If it stays false the method
    // ends without refreshing or asking to send.
    bool gravou = false;
    FContexto.Legada.RevisarTotais(
        cupom,
        [&] {
            gravou = true;
            FCacheXMLCupom.Invalidar();
        },
        [this] { AtualizarMantendoPosicao(); });
    if (!gravou) return;
    AtualizarMantendoPosicao();
    // The refresh may have moved the selection, so the coupon is found again by terminal and
    // emission time. If it's gone, the question isn't asked and nothing is sent.
    if (!Localizar(cupom.Terminal, cupom.Emissao) ||
        !Sim(TMensagemControl::ShowConfirmacao(QStringLiteral("XML Atualizado com Sucesso! Deseja enviar a NFC-e ?"))))
        return;
    // Review is turned off here, as one has just ended: the resolution can send or query, but
    // can't open another review inside this one.
    const QString m = ResolverCupomAtual(true, {}, false);
    if (!m.isEmpty()) TMensagemControl::ShowAviso(QStringLiteral("NFC-e"), m);
}

// Corrects an offline coupon that has no sale document. The row's data are dressed as a
// TDocumentoFiscal so that the same dialog serves both origins, with the legacy operation behind
// it.
void TFrmNFCeManutencao::AbrirCorrecaoTotaisLegada() {
    ExigirDocumentoLegado(false);
    const TRegistro* r = Linha();
    // r is dereferenced right after, so this check has to throw when there is no row; the
    // arguments are built to accept a null r for that reason.
    Correcoes::ExigirNFCeOfflineLegadaRejeitada(r != nullptr, r ? r->Texto("DFE_NFCE_OFFLINE") : QString(),
                                                r ? r->Texto("SITUACAO") : QString(),
                                                r && !r->Texto("DFE_PROTOCOLO").trimmed().isEmpty());
    const int terminal = r->Inteiro("ECF");
    const QDateTime emissao = r->DataHora("DT_EMISSAO");
    // Kept exactly as stored, spaces included, and passed on to the correction beside the trimmed
    // key used in the document.
    const QString chaveSelecionada = r->Texto("DFE_CHAVE");
    TDocumentoFiscal doc;
    doc.Chave = chaveSelecionada.trimmed();
    // A coupon has no document ID of its own, so the key takes its place.
    doc.ID = doc.Chave;
    doc.CNPJ = FContexto.CNPJEstabelecimento ? FContexto.CNPJEstabelecimento() : QString();
    doc.Ambiente = FContexto.AmbienteFiscal ? FContexto.AmbienteFiscal() : 0;
    doc.Numero = r->Inteiro("DFE_NUMERO");
    doc.Serie = r->Inteiro("DFE_SERIE");
    doc.TipoEmissao = 9;
    doc.CStat = r->Inteiro("DFE_STATUS");
    // The row has no document state; the check above stands for it, and the rejection code is
    // tested next.
    doc.Estado = EstadoDocumentoFiscal::Rejeitado;
    doc.XMLPreparado = XMLLinha();
    Correcoes::ExigirRejeicaoCorrigivel(doc.CStat);
    Correcoes::TPedidoCorrecaoTotaisNFCe pedido = Correcoes::TPedidoCorrecaoTotaisNFCe::CriarLegado(
        doc.Chave, doc.ID, FContexto.OperadorAtual ? FContexto.OperadorAtual() : 0);
    pedido.Legado = true;
    // Captures copies, so the correction aims at the coupon chosen at the opening even if the
    // current row changes. The legacy condition is tested again on saving, because time passes
    // while the dialog is open.
    const auto executar = [this, doc, terminal, emissao,
                           chaveSelecionada](const Correcoes::TPedidoCorrecaoTotaisNFCe& p) {
        ExigirDocumentoLegado(false);
        return FContexto.Legada.CorrigirTotais(p, doc, terminal, emissao, chaveSelecionada);
    };
    {
        TFrmCorrecaoTotaisNFCe dialogo(this, pedido, doc, FContexto.ValidarSupervisor, executar);
        dialogo.exec();
    }
    // After the inner scope, so the dialog is already destroyed when the grid is read again,
    // whether or not something was corrected.
    AtualizarMantendoPosicao();
}

// Links a coupon to a note already authorized. The supervisor comes first, then the search, the
// question and the recording. The search and the recording are separate legacy operations, so none
// is held open while the operator reads the question, and what is recorded is the same v that was
// shown.
bool TFrmNFCeManutencao::ConfirmarConciliacao(const TCupomLegadoConsulta& cupom) {
    if (!FContexto.ValidarSupervisor || !FContexto.ValidarSupervisor()) return false;
    TVinculoCupom v;
    FContexto.ExecutarOperacaoLegada([&] { v = FContexto.Resolucao.BuscarConciliacao(cupom); });
    if (!Sim(TMensagemControl::ShowConfirmacao(
            QStringLiteral("Confirme que o cupom de %1 e a NFC-e %2, emitida em %3 por %4, representam a mesma venda. "
                           "O vinculo preserva o protocolo e os pagamentos nos registros originais.")
                .arg(v.Origem, v.Chave, v.Destino, Vendas::FormatarMoeda(v.Total, QLocale())),
            NaoPorPadrao)))
        return false;
    FContexto.ExecutarOperacaoLegada([&] { FContexto.Resolucao.RegistrarConciliacao(cupom, v); });
    TMensagemControl::ShowInformacao(QStringLiteral("NFC-e"),
                                     QStringLiteral("Vinculo gravado. Confira a NFC-e autorizada pela chave ") +
                                         v.Chave + QStringLiteral("."));
    return true;
}

// Only reads and queries: it compares the coupon's key with the one found inside the XML and
// reports the status of each. Nothing is corrected, since the code alone can't tell which key
// belongs to the sale.
QString TFrmNFCeManutencao::DiagnosticarChavesDivergentes(const QString& chaveCupom, const QString& protocolo,
                                                          const QString& xml) {
    QString chaveXML;
    int situacaoCupom = 0;
    int situacaoXML = 0;
    FContexto.ExecutarOperacaoLegada([&] {
        chaveXML =
            FContexto.Resolucao.LeitorXMLLegado ? FContexto.Resolucao.LeitorXMLLegado->Ler(xml).Chave : QString();
        situacaoCupom = FContexto.Resolucao.ConsultarSituacaoChave(chaveCupom);
        situacaoXML = FContexto.Resolucao.ConsultarSituacaoChave(chaveXML);
    });
    QString texto = QStringLiteral("Chave do cupom %1 (cStat %2). Chave do XML %3 (cStat %4).")
                        .arg(chaveCupom)
                        .arg(situacaoCupom)
                        .arg(chaveXML)
                        .arg(situacaoXML);
    if (!protocolo.isEmpty()) texto += QStringLiteral(" Protocolo local ") + protocolo + QStringLiteral(".");
    // Tests the key of the XML only. With this status the query can't settle the matter, so the
    // text asks for the original file.
    if (situacaoXML == 526)
        texto += QStringLiteral(" Chave do XML fora do prazo de consulta. Recupere o XML autorizado original no "
                                "acervo fiscal.");
    return texto;
}

// Opens the correction of a sale's document. The period, the operator and the kind of rejection
// are tested before the dialog, and each failure is an exception, so the dialog never opens for a
// document that can't be corrected.
void TFrmNFCeManutencao::AbrirCorrecaoTotais(const QString& venda) {
    ExigirPeriodoDeTratamento();
    const int operador = FContexto.OperadorAtual ? FContexto.OperadorAtual() : 0;
    if (operador < 1) throw EDocumentoFiscal(QStringLiteral("Entre com o operador antes de corrigir"));
    const TDocumentoFiscal doc = FContexto.Comercial.DocumentoPrincipal(venda);
    Correcoes::ExigirRejeicaoDeSomatorio(doc.Estado, doc.TipoEmissao, doc.CStat);
    Correcoes::TPedidoCorrecaoTotaisNFCe pedido =
        Correcoes::TPedidoCorrecaoTotaisNFCe::CriarComercial(venda, doc.ID, operador);
    QString extra;
    // A 392 correction touches the payment, so it needs both the examination and the mandatory
    // supervisor; if one is missing it's refused. The examination also fills the evidence in the
    // request.
    if (Correcoes::PodeCorrigir392(doc)) {
        if (!FContexto.Comercial.ExaminarPagamento392 || !FContexto.ValidarSupervisorObrigatorio)
            throw EDocumentoFiscal(QStringLiteral("Conferencia supervisionada do pagamento indisponivel."));
        extra = FContexto.Comercial.ExaminarPagamento392(venda, pedido.EvidenciaPagamento392);
    }
    // The evidence decides who authorizes: filled in, the mandatory validator; empty, the usual
    // one.
    const std::function<bool()> autorizar =
        pedido.EvidenciaPagamento392.isEmpty() ? FContexto.ValidarSupervisor : FContexto.ValidarSupervisorObrigatorio;
    {
        TFrmCorrecaoTotaisNFCe dialogo(this, pedido, doc, autorizar, FContexto.Comercial.CorrigirTotais);
        if (!extra.isEmpty()) dialogo.AcrescentarDocumento(extra);
        dialogo.exec();
    }
    AtualizarMantendoPosicao();
}

// The returned value tells whether the case was handled here, not whether it was corrected. False
// means that the document changed or isn't eligible, and resultado is untouched. True after a
// refusal leaves rpIntervencao with its guidance, set before the first question.
bool TFrmNFCeManutencao::RegularizarRegime180(const QString& venda, const QString& idDocumento,
                                              TResultadoResolucaoPendencia& resultado) {
    const TDocumentoFiscal doc = FContexto.Comercial.DocumentoPrincipal(venda);
    if (doc.ID != idDocumento || !Correcoes::PodeRegularizar180(doc)) return false;
    resultado = {};
    resultado.Situacao = rpIntervencao;
    resultado.Orientacao = QStringLiteral("Rejeicao 180 exige confirmar o regime fiscal da venda com o supervisor.");
    if (!FContexto.ValidarSupervisor || !FContexto.ValidarSupervisor() ||
        !Sim(TMensagemControl::ShowConfirmacao(
            QStringLiteral("Confirme que o CRT do cadastro da empresa era o vigente na data desta venda. A correcao "
                           "consulta a chave e preserva os dados comerciais."),
            NaoPorPadrao)))
        return true;
    QString motivo;
    if (!Apresentacao::SolicitarJustificativaPDV(
            QStringLiteral("Regularizar CRT da NFC-e"),
            QStringLiteral("Informe o motivo da correcao para auditoria (15 a 1000 caracteres)."), motivo, 15, 1000))
        return true;
    Correcoes::TPedidoCorrecaoTotaisNFCe pedido = Correcoes::TPedidoCorrecaoTotaisNFCe::CriarComercial(
        venda, idDocumento, FContexto.OperadorAtual ? FContexto.OperadorAtual() : 0);
    pedido.Motivo = motivo.trimmed();
    pedido.RegularizacaoRegime180 = true;
    const Correcoes::TResultadoCorrecaoTotaisNFCe x = FContexto.Comercial.CorrigirTotais(pedido);
    resultado.Orientacao = x.Mensagem;
    // Even an authorized correction is reported as queued, so the summary of the batch counts this
    // note as still pending.
    if (x.Situacao == Correcoes::ctAutorizada || x.Situacao == Correcoes::ctCorrigida ||
        x.Situacao == Correcoes::ctJaRegistrada)
        resultado.Situacao = rpNaFila;
    return true;
}

// Every legacy tax write goes through here, so that the cached XML is dropped after it. The total
// ICMS correction passes an empty proposal, as it needs only the reason.
void TFrmNFCeManutencao::GravarRevisaoTributariaLegada(const TCupomLegadoConsulta& cupom, const QString& motivo,
                                                       const TRevisaoCFOPLegado& proposta) {
    FContexto.ExecutarOperacaoLegada([&] { FContexto.Resolucao.CorrigirTributacaoLegada(cupom, motivo, proposta); });
    FCacheXMLCupom.Invalidar();
}

// Shows the tax proposal item by item and records it after a yes, a supervisor and a reason. True
// means that it was recorded, and the caller then reads the XML again. In a batch, the answer to
// the first covered note holds for the others covered by the same proposal.
bool TFrmNFCeManutencao::ConfirmarCorrecaoTributariaLegada(const TCupomLegadoConsulta& cupom) {
    const int c = RejeicaoTratavelLegada(cupom.Status, cupom.MensagemStatus);
    if (!FContexto.Resolucao.ExaminarTributacaoLegada) return false;
    TRevisaoCFOPLegado p;
    FContexto.ExecutarOperacaoLegada([&] { p = FContexto.Resolucao.ExaminarTributacaoLegada(cupom); });
    const bool lote = FRevisaoLote.Abrange(cupom, p);
    // One refusal is enough for the batch: the remaining notes aren't asked about.
    if (lote && FRevisaoLote.Recusada()) return false;
    // The reason is present only after an authorization. Of five covered notes, the first asks and
    // the other four are recorded with the same reason, without dialogs.
    if (lote && !FRevisaoLote.Motivo().isEmpty()) {
        GravarRevisaoTributariaLegada(cupom, FRevisaoLote.Motivo(), p);
        return true;
    }

    QString pergunta = QStringLiteral("Revise os dados fiscais de cada item em Ver detalhes.");
    if (lote)
        pergunta = QStringLiteral("Autorizar a mesma proposta fiscal para as notas selecionadas?") + CRLF +
                   FNotasRevisaoLote + CRLF + pergunta;
    if (p.CRTProposto > 0)
        pergunta =
            QStringLiteral("%1 CRT do XML: %2. CRT proposto: %3 (cadastro da empresa). Confirme o regime vigente "
                           "na data da venda.")
                .arg(pergunta)
                .arg(p.CRTOriginal)
                .arg(p.CRTProposto);
    if (!p.CampoClassificacao.isEmpty())
        pergunta +=
            CRLF + QStringLiteral("Confirme a classificacao correta para a data da venda. Apenas o campo do item "
                                  "rejeitado sera alterado.");
    pergunta +=
        CRLF + QStringLiteral("Para alterar a venda, use Retornar venda aos itens (antes do envio), com supervisor.");

    QString detalhes;
    // Builds one block per item with the original values, the proposed ones and their source, so
    // the supervisor can judge each change. The source follows the kind of rejection and the
    // proposed CRT.
    for (const Correcoes::TItemRevisaoCFOP& item : p.Itens) {
        QString original = QStringLiteral("CFOP ") + item.CFOPOriginal;
        if (!item.CSOSNOriginal.isEmpty())
            original += QStringLiteral("; CSOSN ") + item.CSOSNOriginal;
        else if (!item.CSTOriginal.isEmpty())
            original += QStringLiteral("; CST ") + item.CSTOriginal;
        QString proposta;
        QString origem;
        if (c == 382) {
            // The CFOP recorded with the sale is proposed when it exists. Without proof it's still
            // shown, with a note that it can't be applied.
            proposta = item.CFOPVenda > 0
                           ? QStringLiteral("CFOP %1; CSOSN %2").arg(item.CFOPVenda).arg(item.CSOSNOriginal)
                           : QStringLiteral("CFOP historico ausente");
            if (item.CFOPVenda > 0 && !item.Comprovado()) proposta += QStringLiteral(" (sem comprovacao para aplicar)");
            origem = QStringLiteral("CFOP gravado na venda; CSOSN do XML original");
        } else if (p.CRTProposto == 3) {
            proposta = QStringLiteral("CFOP ") + item.CFOPOriginal +
                       (item.CSTProposto.isEmpty() ? QStringLiteral("; conversao de ICMS indisponivel")
                                                   : QStringLiteral("; CST ") + item.CSTProposto);
            origem = QStringLiteral("CFOP do XML original; ICMS pela regra de conversao para CRT 3");
            if (item.CSTProposto == QLatin1String("61"))
                origem += QStringLiteral(", com dados do GLP do XML e aliquota ad rem cadastrada");
        } else {
            proposta = QStringLiteral("CFOP ") + item.CFOPOriginal + QStringLiteral("; CSOSN ") + item.CSOSNProposto;
            origem = QStringLiteral("CFOP do XML original; CSOSN do cadastro atual do produto");
        }
        if (!item.NCMOriginal.isEmpty()) {
            original += QStringLiteral("; NCM ") + item.NCMOriginal;
            proposta += QStringLiteral("; NCM preservado");
            origem += QStringLiteral("; NCM do XML original");
        }
        if (!p.CampoClassificacao.isEmpty() && item.Numero == p.ItemClassificacao) {
            original = p.CampoClassificacao + QStringLiteral(" ") + p.ValorClassificacaoOriginal;
            proposta +=
                QStringLiteral("; ") + p.CampoClassificacao + QStringLiteral(" ") + p.ValorClassificacaoProposto;
            origem =
                QStringLiteral("Cadastro atual do produto; classificacao da venda sujeita a validacao do supervisor");
        }
        detalhes += QStringLiteral("Item %1, produto %2").arg(item.Numero).arg(item.Codigo) + CRLF +
                    QStringLiteral("Original: ") + original + CRLF + QStringLiteral("Proposta: ") + proposta + CRLF +
                    QStringLiteral("Origem: ") + origem + CRLF + CRLF;
    }

    // For these rejections an incomplete proposal is only displayed. The batch isn't marked as
    // refused, so another note may still be offered its own.
    if ((c == 382 || c == 778 || c == 806) && !p.PodeCorrigir()) {
        TMensagemControl::ShowAviso(QStringLiteral("Revisao fiscal por item"),
                                    QStringLiteral("Confira os dados fiscais da propria venda antes de corrigir os "
                                                   "itens.") +
                                        CRLF + QStringLiteral("Detalhes:") + CRLF + detalhes);
        return false;
    }
    if (Sim(TMensagemControl::ShowConfirmacao(pergunta + CRLF + QStringLiteral("Detalhes:") + CRLF + detalhes,
                                              NaoPorPadrao)) &&
        FContexto.ValidarSupervisor && FContexto.ValidarSupervisor()) {
        QString motivo;
        // Giving up at the reason records no answer for the batch, unlike a no to the question, so
        // the next covered note asks again.
        if (!Apresentacao::SolicitarJustificativaPDV(
                QStringLiteral("Regularizar tributacao do cupom"),
                QStringLiteral("Informe o motivo da correcao para auditoria (15 a 880 "
                               "caracteres)."),
                motivo, 15, 880))
            return false;
        // Counted again without the outer spaces: ten letters and five trailing spaces have 15
        // characters but only ten that say something.
        if (motivo.trimmed().size() < 15) {
            TMensagemControl::ShowAviso(QStringLiteral("Motivo da correção"),
                                        QStringLiteral("Abra Resolver pendência e informe um motivo com pelo menos 15 "
                                                       "caracteres."));
            return false;
        }
        // The answer is kept before the write, so it already holds for the other notes of the
        // batch.
        if (lote) FRevisaoLote.RegistrarConfirmacao(true, motivo);
        GravarRevisaoTributariaLegada(cupom, motivo.trimmed(), p);
        return true;
    }
    // Reached by a no and also by a supervisor who doesn't validate; both count as a refusal of
    // the whole batch.
    if (lote) FRevisaoLote.RegistrarConfirmacao(false, {});
    return false;
}

// ---- the follow-up of the sales handed back to the queue ----

void TFrmNFCeManutencao::AcompanharVenda(const QString& venda) {
    // Following a sale means reading its document and printing it, so without both operations
    // there is nothing to follow. A sale already in the list isn't added twice, which would print
    // it twice.
    if (!FContexto.Comercial.DocumentoPrincipal || !FContexto.Comercial.Imprimir) return;
    for (const TAcompanhamento& a : FAcompanhamentos)
        if (a.Venda == venda) return;
    FAcompanhamentos.append({venda, false});
}

// At each tick looks at the sales handed to the queue, prints those authorized meanwhile, drops
// the cancelled ones and refreshes the grid. A sale still waiting stays for the next tick, until
// the deadline set by ResolverPendenciaClick.
void TFrmNFCeManutencao::AcompanharFilaTimer() {
    if (Kestro::Relogio::Agora() >= FAtualizarFilaAte || !isVisible()) {
        TimerAcompanharFila->stop();
        FAcompanhamentos.clear();
        return;
    }
    // Only this tick is skipped; the timer goes on, and the deadline keeps running meanwhile.
    if (FResolvendoPendencia || FAguardandoLista || !isActiveWindow()) return;
    // Stopped while it works, because processing, printing and messages can run the event loop and
    // a new tick would enter the same list. It starts again at the end if sales remain.
    TimerAcompanharFila->stop();
    QString aviso;
    try {
        // Backwards, since removing an entry shifts only the ones after it, which were already
        // visited.
        for (int i = int(FAcompanhamentos.size()) - 1; i >= 0; --i) {
            const QString venda = FAcompanhamentos[i].Venda;
            try {
                TDocumentoFiscal doc = FContexto.Comercial.DocumentoPrincipal(venda);
                if (doc.Estado == EstadoDocumentoFiscal::Rejeitado && doc.CStat == 704 &&
                    !FAcompanhamentos[i].TentouRegularizarData) {
                    // Raised before the attempt, so a rejection 704 is processed again only once
                    // per sale, even if the attempt throws.
                    FAcompanhamentos[i].TentouRegularizarData = true;
                    if (FContexto.Comercial.Processar(venda, true, true).Situacao != pnAutorizada) continue;
                    doc = FContexto.Comercial.DocumentoPrincipal(venda);
                }
                if (doc.Estado == EstadoDocumentoFiscal::Autorizado && !doc.Protocolo.isEmpty()) {
                    // Removed before printing, so a printing failure doesn't print the same sale
                    // again at the next tick.
                    FAcompanhamentos.removeAt(i);
                    FContexto.Comercial.Imprimir(venda, false);
                } else if (doc.Estado == EstadoDocumentoFiscal::Cancelado) {
                    FAcompanhamentos.removeAt(i);
                }
            } catch (const Kestro::Exception& e) {
                // The entry may be gone already. With A, B and C in the list, a failure printing B
                // at index 1 finds C there, and comparing the sale keeps C from being removed in
                // its place.
                if (i < FAcompanhamentos.size() && FAcompanhamentos[i].Venda == venda) FAcompanhamentos.removeAt(i);
                aviso = e.Mensagem();
            }
        }
        FCacheXMLCupom.Invalidar();
        AtualizarMantendoPosicao();
        AtualizarLinha();
    } catch (const std::exception&) {
        lblProximaAcao->setText(QStringLiteral("A grade não foi atualizada. Clique em Filtrar para conferir o envio."));
        lblProximaAcao->show();
        if (!aviso.isEmpty()) TMensagemControl::ShowAviso(QStringLiteral("Acompanhamento da NFC-e"), aviso);
        return;
    }
    // Shown after the loop and before the timer restarts, so the open message isn't interrupted by
    // another tick. If several sales failed, it carries the last text.
    if (!aviso.isEmpty()) TMensagemControl::ShowAviso(QStringLiteral("Acompanhamento da NFC-e"), aviso);
    if (!FAcompanhamentos.isEmpty()) TimerAcompanharFila->start();
}

} // namespace Kestro::PDV::Fiscal::Manutencao
