/*
 * Carries out the operations on a single legacy coupon: consulting, resending, re-signing,
 * restoring a missing XML and linking it to its NFC-e. The outside world comes in as closures in
 * F, and Exigir turns an absent optional one into an error of that operation alone. Restorations
 * first obtain an identity, then validate the XML found, and only then hand a request to the
 * restoration port. Consulting, resending and re-signing share ExecutarComunicacaoCupomLegado,
 * which joins the legacy journal to the gateway. Coupons are found by terminal and emission
 * instant, and the stored instant can be finer than a QDateTime holds.
 */
#include "nfce/legacy/OperacoesNFCeLegada.h"

#include "foundation/core/LeituraArquivo.h"
#include "nfce/legacy/ComunicacaoLegada.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Compares with '0' to '9' because QChar's own digit test also accepts digits of other scripts.
// Callers cut the key by position afterwards, so length and content must both hold.
bool ChaveDeDigitos(const QString& chave) {
    return chave.size() == 44 && std::all_of(chave.begin(), chave.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The coupon's exact emission text (the stored tenth of a millisecond the
// date-time lost), or the formed text when the coupon is not found.
QString EmissaoExataDoCupom(TConexao& conexao, int terminal, const QDateTime& emissao) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    // A coupon stored at 10:15:30.1234 arrives here as 10:15:30.123. The range from .123 up to but
    // excluding .124 finds it, and the cast gives back the text with all four decimals.
    const auto r = u.Registro(QStringLiteral("select first 1 trim(cast(DT_EMISSAO as varchar(30))) from TB_CUPOM where "
                                             "ECF = :T and DT_EMISSAO >= :E and DT_EMISSAO < dateadd(1 millisecond to "
                                             "cast(:E as timestamp))"),
                              {{"T", terminal}, {"E", emissao}});
    return r ? r->Texto(0) : TextoDataEmissaoExata(emissao);
}

// The operator's file: a regular file of an NFC-e's size, never a link or a FIFO.
QString LerArquivoUTF8(const QString& arquivo) {
    // The reader's refusal keeps its text but becomes EInvalidOpException, the type Exigir also
    // raises.
    try {
        return QString::fromUtf8(LerArquivoRegular(arquivo, TamanhoMaximoXMLEntregue));
    } catch (const ERecusaArquivo& e) {
        throw EInvalidOpException(e.Mensagem());
    }
}

} // namespace

TOperacoesNFCeLegada::TOperacoesNFCeLegada(TDependenciasNFCeLegada d) : F(std::move(d)) {}

// Answers a reference into F, valid as long as this object lives. The operation's name starts the
// message, as in "Conciliacao de cupom indisponivel nesta versao".
template <typename Fn>
const Fn& TOperacoesNFCeLegada::Exigir(const Fn& f, const char* operacao) const {
    if (!f)
        throw EInvalidOpException(QString::fromUtf8(operacao) + QStringLiteral(" indisponivel nesta versao"));
    return f;
}

TStatusServicoNFCe TOperacoesNFCeLegada::ConsultarStatusServicoNFCe() {
    return Exigir(F.ConsultarStatusServico, "Consulta do status do servico")();
}

void TOperacoesNFCeLegada::ExecutarOperacaoNFCeLegada(bool& enviandoOffline, const std::function<void()>& consultar) {
    ExecutarOperacaoFiscalExclusiva(enviandoOffline, F.LimparDocumentos, consultar);
}

// The gate of each restoration that looks for an XML. The period, the terminal and the presence of
// number and series are checked before the component is configured. A missing number or series is
// refused here, not completed from the key as DocumentoDoCupom may do.
TDocumentoFiscal TOperacoesNFCeLegada::IdentidadeParaRecuperarXMLLegado(const TCupomLegadoConsulta& c) {
    const QDate hoje = Exigir(F.Hoje, "Recuperacao de XML legado")();
    if (!DataNoPeriodoDeConsulta(hoje, c.Emissao.date()))
        throw EDocumentoFiscal(MensagemPeriodoRecuperacao);
    if (c.Terminal != F.NumeroTerminal() || c.NumeroAusente || c.SerieAusente)
        throw EDocumentoFiscal(QStringLiteral("Confira o terminal, o numero e a serie originais do cupom"));
    if (F.ConfigurarNFe)
        F.ConfigurarNFe();
    TDocumentoFiscal d = Identidade(c);
    d.Protocolo = c.Protocolo;
    d.XMLPreparado = c.XML;
    return d;
}

// ImportarXMLCupomLegado drops the returned identity, so a copy that does not match has to be
// refused by an exception from the closure.
TIdentidadeCopiaXMLLegada TOperacoesNFCeLegada::ConferirCopiaXMLLegada(const TDocumentoFiscal& d,
                                                                       const TCupomLegadoConsulta& c,
                                                                       const QString& xml) {
    const auto& validar = Exigir(F.ValidarCopia, "Conferencia de XML legado");
    const auto conexao = F.CriarConexao();
    return validar(*conexao, d, c, xml);
}

// The coupon is checked before the file is opened, and the text is validated before it is handed
// over for storing. The file's path is recorded as the origin of the restoration.
void TOperacoesNFCeLegada::ImportarXMLCupomLegado(const TCupomLegadoConsulta& c, const QString& arquivo) {
    const TDocumentoFiscal d = IdentidadeParaRecuperarXMLLegado(c);
    const QString texto = LerArquivoUTF8(arquivo);
    (void)ConferirCopiaXMLLegada(d, c, texto);
    GravarRestauracaoXMLLegado(c, texto, arquivo, true);
}

// An empty answer means there is nothing to look for or nothing was found: the XML is already
// present, number or series is missing, the key is not 44 digits, or no copy turned up. A wrong
// terminal or period raises instead. The path is cleared first so that it cannot keep an earlier
// search's value.
QString TOperacoesNFCeLegada::BuscarCopiaLocalXMLLegado(const TCupomLegadoConsulta& c, QString& arquivo) {
    arquivo.clear();
    if (!c.XML.trimmed().isEmpty() || c.NumeroAusente || c.SerieAusente)
        return {};
    const TDocumentoFiscal d = IdentidadeParaRecuperarXMLLegado(c);
    if (!ChaveDeDigitos(d.Chave))
        return {};
    const auto& validar = Exigir(F.ValidarCopia, "Conferencia de XML legado");
    // Either folder closure may be absent; its path then goes to the search as an empty text.
    const QString pastaNFe = F.PastaNFe ? F.PastaNFe(d.CNPJ, c.Emissao.date()) : QString();
    const QString backup = F.PastaBackupXMLVenda ? F.PastaBackupXMLVenda() : QString();
    const auto conexao = F.CriarConexao();
    const TCopiaXMLLegada copia = LocalizarCopiaXMLLegada(
        pastaNFe, backup, d.Chave, c.Emissao, [&](const QString& xml) { return validar(*conexao, d, c, xml); });
    arquivo = copia.Arquivo;
    return copia.XML;
}

// False means only that no copy was found; a failed check or a failed restoration raises.
bool TOperacoesNFCeLegada::RestaurarXMLDeArquivos(const TCupomLegadoConsulta& c) {
    QString arquivo;
    const QString xml = BuscarCopiaLocalXMLLegado(c, arquivo);
    if (xml.isEmpty())
        return false;
    GravarRestauracaoXMLLegado(c, xml, arquivo, true);
    return true;
}

bool TOperacoesNFCeLegada::RestaurarXMLDoJournal(const TCupomLegadoConsulta& c) {
    if (!c.XML.trimmed().isEmpty() || c.NumeroAusente || c.SerieAusente)
        return false;
    const TDocumentoFiscal d = IdentidadeParaRecuperarXMLLegado(c);
    const auto conexao = F.CriarConexao();
    // The XML returned with the authorisation is preferred, and origem follows whichever source is
    // used in the end.
    QString xml = LerXMLRetornoDoJournal(*conexao, c.Terminal, d, c.Emissao);
    QString origem = OrigemJournalAutorizadoLegado;
    // The sent XML serves only a coupon without a protocol. When the coupon already has one and
    // the journal holds no returned XML, nothing is restored and the answer is false.
    if (xml.isEmpty() && c.Protocolo.trimmed().isEmpty()) {
        xml = LerXMLEnviadoDoJournal(*conexao, c.Terminal, d, c.Emissao);
        origem = OrigemJournalFiscalLegado;
    }
    if (xml.isEmpty())
        return false;
    (void)Exigir(F.ValidarCopia, "Conferencia de XML legado")(*conexao, d, c, xml);
    GravarRestauracaoXMLLegado(c, xml, origem, true);
    return true;
}

// Only assembles the steps; ValidarRestauracaoXMLLegado decides which of them run. The closures
// capture the arguments by reference, so they must not be kept beyond this call. A chosen file
// goes through ImportarXMLCupomLegado and meets the same checks as a direct import.
void TOperacoesNFCeLegada::PrepararXMLConsultaLegada(const TCupomLegadoConsulta& c,
                                                     const std::function<QString()>& selecionarArquivo,
                                                     const std::function<void()>& aoRestaurar) {
    TRestauracaoXMLLegado passos;
    passos.ValidarIdentidade = [&](const QString& chave) {
        Exigir(F.ValidarIdentidadeReenvio, "Conferencia de XML legado")(c, chave);
    };
    passos.EscolherArquivo = selecionarArquivo;
    passos.AposImportar = aoRestaurar;
    passos.AoFalhar = F.LimparDocumentos;
    passos.Importar = [&](const QString& arquivo) { ImportarXMLCupomLegado(c, arquivo); };
    ValidarRestauracaoXMLLegado(c, passos);
}

// Issuer and environment come from the present configuration, not from the coupon. Number and
// series are copied even when the coupon marks them absent, so callers have to refuse or complete
// them.
TDocumentoFiscal TOperacoesNFCeLegada::Identidade(const TCupomLegadoConsulta& c) const {
    TDocumentoFiscal d;
    d.Chave = c.Chave;
    d.CNPJ = F.CNPJEstabelecimento();
    d.Ambiente = F.Ambiente();
    d.Numero = c.Numero;
    d.Serie = c.Serie;
    d.Emissao = c.Emissao;
    return d;
}

TDocumentoFiscal TOperacoesNFCeLegada::DocumentoDoCupom(const TCupomLegadoConsulta& c, bool enviar, bool reassinar) {
    TDocumentoFiscal d = Identidade(c);
    // The key is read only once it is 44 digits.
    if (!ChaveDeDigitos(c.Chave))
        throw EDocumentoFiscal(QStringLiteral("Chave legada invalida"));
    // Completion from the key is allowed only for a consultation. A coupon without number gives
    // (true, false) when consulted, but (false, false) when sent.
    d.CompletarIdentidadePelaChave(!enviar && c.NumeroAusente, !enviar && c.SerieAusente);
    d.XMLPreparado = c.XML;
    if (reassinar)
        d.TipoEmissao = TipoEmissaoOffline;
    return d;
}

// Chooses between three routes: re-signing, which is tested first, then resending, then a plain
// consultation. The gateway and authorisation closures are required before a connection is opened;
// those of re-signing and of the total check are required only when their step is reached.
TRetornoFiscal TOperacoesNFCeLegada::ExecutarComunicacaoCupomLegado(const TCupomLegadoConsulta& c, bool enviar,
                                                                    bool completarProtocolo, bool reassinar) {
    const TDocumentoFiscal d = DocumentoDoCupom(c, enviar, reassinar);
    const auto& criarGateway = Exigir(F.CriarGateway, "Comunicacao de NFC-e legada");
    const auto& validarAutorizacao = Exigir(F.ValidarAutorizacaoReenvio, "Comunicacao de NFC-e legada");
    const auto conexao = F.CriarConexao();
    TComunicacaoLegada journal(conexao);
    const std::shared_ptr<IGatewayNFCe> gateway = criarGateway();

    TRetornoFiscal confirmada;
    // The answer is kept only after validation has passed without raising, so confirmada never
    // holds a refused authorisation.
    const auto validador = [&](const TRetornoFiscal& r) {
        validarAutorizacao(d, r);
        confirmada = r;
    };
    // Works on a copy of the document, so the XML being sent does not alter the one the other
    // steps use. The result starts as unknown with the coupon's key, and stays so when the journal
    // reports a problem.
    const auto reenviar = [&](const QString& xml) {
        TDocumentoFiscal copia = d;
        copia.XMLPreparado = xml;
        TRetornoFiscal r;
        r.Tipo = rfDesconhecido;
        r.Chave = d.Chave;
        const QString mensagem = journal.ReenviarManual(copia, c.Terminal, c.Emissao, gateway, validador, [&] {
            Exigir(F.ConferirTotalCarregado, "Comunicacao de NFC-e legada")(c.Total);
        });
        // An empty message is the journal's sign of success. The validated answer replaces the
        // whole result, so the text for the operator must be set after that assignment.
        if (mensagem.isEmpty()) {
            r = confirmada;
            r.Mensagem = QStringLiteral("Autorizacao confirmada; venda e pagamentos preservados.");
        } else {
            r.Mensagem = mensagem;
        }
        return r;
    };
    if (reassinar) {
        const auto& reassinarOffline = Exigir(F.ReassinarOffline, "Reassinatura de NFC-e legada");
        // Hands over four steps: re-sign, consult with the new XML, store it and send it. The XML
        // is stored with copiaOriginal false because a re-signed document is not the coupon's
        // original.
        return ConsultarChaveLegada(
            c.XML, {[&] { return reassinarOffline(d, c); },
                    [&](const QString& novo) {
                        return journal.ConsultarManual(d, c.Terminal, c.Emissao, gateway, validador, false, novo);
                    },
                    [&](const QString& novo) { GravarRestauracaoXMLLegado(c, novo, OrigemReassinaturaXMLLegado, false); },
                    reenviar});
    }
    if (enviar)
        return reenviar(c.XML);
    // The last argument is empty because only the re-signing route has a new XML to consult with.
    return journal.ConsultarManual(d, c.Terminal, c.Emissao, gateway, validador, completarProtocolo, {});
}

TRetornoFiscal TOperacoesNFCeLegada::ConsultarCupomLegado(const TCupomLegadoConsulta& c, bool enviar,
                                                          bool completarProtocolo) {
    return ExecutarComunicacaoCupomLegado(c, enviar, completarProtocolo, false);
}

// Only an offline coupon without protocol, with its number and series, whose status reports a
// signature failure may be re-signed. The call passes enviar as true, so nothing is completed from
// the key.
TRetornoFiscal TOperacoesNFCeLegada::ReassinarCupomLegado(const TCupomLegadoConsulta& c) {
    if (!c.Offline || !c.Protocolo.trimmed().isEmpty() || c.NumeroAusente || c.SerieAusente ||
        !FalhaAssinaturaLegada(c.Status, c.MensagemStatus))
        throw EDocumentoFiscal(QStringLiteral("Cupom nao elegivel para reassinatura"));
    return ExecutarComunicacaoCupomLegado(c, true, false, true);
}

// Zero means no usable answer: a malformed key, another issuer, a model other than 65, a failed
// consultation or a reply about another key. Counting from zero, the issuer's CNPJ takes positions
// 6 to 19 of the key and the model 20 and 21. An absent consultation closure still raises.
int TOperacoesNFCeLegada::ConsultarSituacaoChaveLegada(const QString& chave) {
    if (!ChaveDeDigitos(chave) || chave.mid(6, 14) != F.CNPJEstabelecimento() || chave.mid(20, 2) != u"65")
        return 0;
    const auto& consultar = Exigir(F.ConsultarChave, "Consulta da situacao da NFC-e");
    if (F.ConfigurarNFe)
        F.ConfigurarNFe();
    if (F.LimparDocumentos)
        F.LimparDocumentos();
    // Empties the component's document list on each way out, including the early return after a
    // failure. Exceptions are swallowed because one leaving a destructor would end the program.
    struct TLimpar {
        const std::function<void()>& Limpar;
        ~TLimpar() {
            try {
                if (Limpar)
                    Limpar();
            } catch (...) {
            }
        }
    } limpar{F.LimparDocumentos};
    TRetornoFiscal r;
    try {
        r = consultar(chave);
    } catch (const std::exception&) {
        return 0;
    }
    // A reply of 101 for the requested key is answered as 101; the same reply carrying another key
    // becomes 0.
    return r.Chave == chave ? r.CStat : 0;
}

// The exact emission is read in a unit of work that ends before the next one opens on the same
// connection.
TVinculoCupom TOperacoesNFCeLegada::BuscarConciliacaoCupom(const TCupomLegadoConsulta& c) {
    const auto conexao = F.CriarConexao();
    const QString exata = EmissaoExataDoCupom(*conexao, c.Terminal, c.Emissao);
    TUnidadeTrabalho u(*conexao, nullptr, TOpcoesTransacao::Leitura());
    return BuscarNFCeCorrespondente(u, c.Terminal, exata,
                                    Exigir(F.ValidarXMLCorrespondente, "Conciliacao de cupom"));
}

void TOperacoesNFCeLegada::RegistrarConciliacaoCupom(const TCupomLegadoConsulta& c, const TVinculoCupom& vinculo) {
    const auto conexao = F.CriarConexao();
    const QString exata = EmissaoExataDoCupom(*conexao, c.Terminal, c.Emissao);
    // The qualifier is needed: without it the name would resolve to this member function and not
    // to the free function that records the link.
    Fiscal::RegistrarConciliacaoCupom(*conexao, c.Terminal, F.OperadorAtual(), exata, vinculo,
                                      Exigir(F.ValidarXMLCorrespondente, "Conciliacao de cupom"));
}

// Fills only identity, instant and total. Protocol, previous and recovered XML, origin and the
// copy flags are left for the caller to set.
TPedidoRestauracaoXML TPedidoRestauracaoXML::DoDocumento(const TDocumentoFiscal& d, int terminal, int operador,
                                                         const QDateTime& emissao, Currency total) {
    TPedidoRestauracaoXML p;
    p.Terminal = terminal;
    p.Operador = operador;
    p.Emissao = emissao;
    p.TotalOriginal = total;
    p.Ambiente = d.Ambiente;
    p.CNPJ = d.CNPJ;
    p.Chave = d.Chave;
    p.Numero = d.Numero;
    p.Serie = d.Serie;
    return p;
}

void TPedidoRestauracaoXML::ConferirTerminal(int terminalOperacional) const {
    if (Terminal != terminalOperacional)
        throw EInvalidOpException(QStringLiteral("Recuperacao pertence a outro terminal"));
}

// The status is read only for a revision of totals, and only when a reader was given. With another
// origin the reader is not called and the status becomes 0.
void TPedidoRestauracaoXML::DefinirOrigem(const QString& origem, const std::function<int()>& lerStatus) {
    Arquivo = origem;
    StatusRevisao = origem == OrigemRevisaoTotaisXML && lerStatus ? lerStatus() : 0;
}

TPedidoRestauracaoXML TOperacoesNFCeLegada::MontarPedidoRestauracaoXML(const TCupomLegadoConsulta& c,
                                                                       const QString& novo, const QString& origem,
                                                                       bool copiaOriginal) {
    if (c.Terminal != F.NumeroTerminal())
        throw EDocumentoFiscal(QStringLiteral("Recuperacao pertence a outro terminal"));
    TPedidoRestauracaoXML p;
    p.Terminal = c.Terminal;
    // Without an operator closure the request carries operator 0.
    p.Operador = F.OperadorAtual ? F.OperadorAtual() : 0;
    p.Ambiente = F.Ambiente();
    p.Numero = c.Numero;
    p.Serie = c.Serie;
    p.StatusRevisao = c.Status;
    p.Emissao = c.Emissao;
    p.TotalOriginal = c.Total;
    p.CNPJ = F.CNPJEstabelecimento();
    p.Chave = c.Chave;
    p.Protocolo = c.Protocolo;
    p.Arquivo = origem;
    p.Anterior = c.XML;
    p.Recuperado = novo;
    p.ExigeCopiaOriginal = copiaOriginal;
    // Sending resumes only for an original copy of an offline coupon. A re-signed XML gives false
    // for both flags, even when the coupon is offline.
    p.RetomarEnvio = copiaOriginal && c.Offline;
    return p;
}

// Imported files, found copies, journal XML and re-signed XML all reach the restoration port
// through here, so they share one request layout and one terminal check.
void TOperacoesNFCeLegada::GravarRestauracaoXMLLegado(const TCupomLegadoConsulta& c, const QString& novo,
                                                      const QString& origem, bool copiaOriginal) {
    const auto& restaurar = Exigir(F.RestaurarXML, "Restauracao de XML legado");
    restaurar(MontarPedidoRestauracaoXML(c, novo, origem, copiaOriginal));
}

QString BuscarVendaComercialDoCupom(TConexao& conexao, int terminal, const QDateTime& emissao) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    // Two rows are enough to tell a unique link from an ambiguous one: none answers an empty text,
    // one answers its ID, two raise.
    const auto linhas = u.Linhas(QStringLiteral("select first 2 ID from TB_PDV_VENDA where LEGADO_ECF = :T and "
                                                "LEGADO_EMISSAO = :E"),
                                 {{"T", terminal}, {"E", emissao}});
    if (linhas.size() > 1)
        throw Exception(QStringLiteral("Vinculo comercial ambiguo"));
    return linhas.isEmpty() ? QString() : linhas.front().Texto(0);
}

QString LerXMLCupomLegado(TConexao& conexao, int terminal, const QDateTime& emissao) {
    TUnidadeTrabalho u(conexao, nullptr, TOpcoesTransacao::Leitura());
    // Within the millisecond: the stored timestamp may carry a fourth decimal.
    const auto r = u.Registro(QStringLiteral("select first 1 DFE_XML from TB_CUPOM where ECF = :T and DT_EMISSAO >= :E "
                                             "and DT_EMISSAO < dateadd(1 millisecond to cast(:E as timestamp))"),
                              {{"T", terminal}, {"E", emissao}});
    // An empty text stands both for a coupon that was not found and for one stored without XML;
    // the caller cannot tell them apart.
    return r ? r->Texto(0) : QString();
}

} // namespace Kestro::PDV::Fiscal
