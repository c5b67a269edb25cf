/*
 * Connects the fiscal subsystem to the module by filling dependency structures with closures, then
 * handing them to the legacy coupon, sale check, NFC-e processing and configuration code. Most
 * closures keep a bare pointer to the module and ask it for its component, records and connection
 * at call time, so the module has to outlive what is built here. The component's loaded documents
 * are shared state: the total checks look at whatever document it holds at that moment.
 * ServicosExternosNFCe is the entry point that replaces the default services with the real ones.
 */
#include "composition/ServicosFiscaisPDV.h"

#include <QFile>

#include "composition/AgendadorFiscalPDV.h"
#include "composition/AgendadorOrigensPDV.h"
#include "composition/ModuloPDV.h"
#include "composition/fiscal/ConfiguracaoComponentesNFCe.h"
#include "composition/fiscal/EmissaoFiscalPDV.h"
#include "composition/settings/EdicaoInicial.h"
#include "fiscal_files/DiretoriosDocumentos.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/config/SegredosBanco.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/messages/Control.h"
#include "nfce/corrections/CertificadosTerminal.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "nfce/corrections/RestauracaoXMLLegado.h"
#include "nfce/corrections/RevisaoTributariaNFCe.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/ContingenciaFiscalFireDAC.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/legacy/ConferenciaXMLLegado.h"
#include "nfce/legacy/ExecutorOfflineLegado.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "sale/store/UnidadeTrabalho.h"
#include <QDir>

namespace Kestro::PDV::Composicao {

namespace {

// An empty query gives nullopt, so callers can tell a table without rows from a row with empty
// columns.
std::optional<Fiscal::TLeitorColuna> PrimeiraLinha(const TConsulta& consulta) {
    if (consulta.Vazia())
        return std::nullopt;
    return Fiscal::LeitorDoRegistro(consulta.Primeiro());
}

// One set of checks per module: the certificate question's guard lives in it.
struct TVerificacoesDoModulo {
    TDtmPDV* Modulo = nullptr;
    std::unique_ptr<TVerificacoesFiscaisVenda> Verificacoes;

    TVerificacoesFiscaisVenda& Para(TDtmPDV& pdv) {
        // The module's address is the cache key. Repeated calls for one module reuse the same
        // checks and keep their guard, while a call for a different module replaces them and
        // starts with a fresh guard.
        if (Modulo != &pdv || !Verificacoes) {
            Verificacoes = CriarVerificacoesFiscais(pdv);
            Modulo = &pdv;
        }
        return *Verificacoes;
    }
};

int AmbienteDoComponente(Fiscal::TKacNFe& componente) {
    // The values are the NF-e environment codes, 1 for production and 2 for homologation. Anything
    // other than taProducao counts as 2.
    return componente.Configuracoes().WebServices().Ambiente == Fiscal::NFe::taProducao ? 1 : 2;
}

// The one document the component holds (its loaded NFC-e).
const Fiscal::NFe::TNFe* NFeCarregada(Fiscal::TKacNFe& componente) {
    // Null both when nothing is loaded and when more than one document is, so a check never picks
    // one of several. The pointer goes stale once the component's list is cleared.
    return componente.NotasFiscais().Count() == 1 ? &componente.NotasFiscais().Items(0).NFe() : nullptr;
}

} // namespace

// Opens a new connection at each call, and the returned pointer is what keeps it alive. The
// session key is optional and is set after opening, on the connection about to be handed out.
std::shared_ptr<BancoDados::TConexao> NovaConexaoPDV(TDtmPDV& pdv) {
    auto conexao = std::make_shared<BancoDados::TConexao>(pdv.PersistenciaLocal().CriarConexao());
    conexao->Abrir();
    if (pdv.PersistenciaLocal().DefinirChaveSessao) pdv.PersistenciaLocal().DefinirChaveSessao(*conexao);
    return conexao;
}

namespace {

// The resend checks bound to a fiscal document's identity.
void ValidarIdentidadeReenvioNFCe(const QString& xml, const Fiscal::TDocumentoFiscal& d) {
    Fiscal::Correcoes::ValidarIdentidadeReenvioNFCe(xml, d.CNPJ, d.Ambiente, d.Numero, d.Serie, d.Chave);
}
void ValidarAutorizacaoReenvioNFCe(const QString& xml, const Fiscal::TDocumentoFiscal& d) {
    Fiscal::Correcoes::ValidarAutorizacaoReenvioNFCe(xml, d.CNPJ, d.Ambiente, d.Numero, d.Serie, d.Chave);
}
void ValidarRestauracaoNFCe(const QString& xml, const Fiscal::TDocumentoFiscal& d) {
    // The argument order differs from the two functions above: here the protocol comes in, and the
    // series goes before the number. Swapping those two could still compile and would compare the
    // wrong fields.
    Fiscal::Correcoes::ValidarRestauracaoNFCe(xml, d.CNPJ, d.Ambiente, d.Protocolo, d.Chave, d.Serie, d.Numero);
}

// An offered copy of a legacy coupon's XML validated by the component against
// the document, the coupon's items, its total and payments.
Fiscal::TIdentidadeCopiaXMLLegada ValidarCopiaCupom(Fiscal::TKacNFe& componente, BancoDados::TConexao& conexao,
                                                    const Fiscal::TDocumentoFiscal& documento, int terminal,
                                                    const QDateTime& emissao, Currency total, const QString& xml) {
    // The component's check gets two callbacks, one for the document's identity and one for the
    // coupon's items in the database. Both capture by reference and are meant only for the
    // duration of this call.
    return Fiscal::ValidarCopiaXMLLegada(
        componente, documento, xml, total,
        [&documento](const QString& copia) { ValidarRestauracaoNFCe(copia, documento); },
        [&](const Fiscal::NFe::TNFe& nfe) {
            Fiscal::ConferirXMLComItensCupom(conexao, documento, terminal, emissao, nfe);
        });
}

} // namespace

// The returned operations hold the connection by reference but the document, terminal and emission
// time by value. The connection therefore has to outlive them, while the caller's document may go.
Fiscal::Correcoes::TOperacoesCorrecaoTributaria
OperacoesTributariasCupomLegado(BancoDados::TConexao& conexao, const Fiscal::TDocumentoFiscal& documento, int terminal,
                                const QDateTime& emissao) {
    Fiscal::Correcoes::TOperacoesCorrecaoTributaria o;
    o.LerCFOP = [&conexao, documento, terminal, emissao] {
        Vendas::TUnidadeTrabalho u(conexao, nullptr);
        const QList<int> cfops = Fiscal::ListarCFOPItensCupom(u, documento, terminal, emissao, true);
        // The unit of work only read the items, so it is undone once the list has been taken and
        // leaves nothing to commit.
        u.Desfazer();
        return cfops;
    };
    o.ConsultarCadastro = [&conexao](int produto, const QString& campo, QString& valor) {
        return Fiscal::Correcoes::LerCampoFiscalProduto(conexao, produto, campo, valor);
    };
    return o;
}

// Gives the legacy coupon code its access to the module. Nothing is read while the structure is
// being built: operator, establishment, environment and component are asked for at each call, so a
// later change of session or configuration is seen.
Fiscal::TDependenciasNFCeLegada DependenciasNFCeLegada(TDtmPDV& pdv) {
    TDtmPDV* p = &pdv;
    Fiscal::TDependenciasNFCeLegada d;
    d.CriarConexao = [p] { return NovaConexaoPDV(*p); };
    d.ConfigurarNFe = [p] { p->ConfigurarNFe(); };
    d.CNPJEstabelecimento = [p] { return p->CNPJEstabelecimento(); };
    d.Ambiente = [p] { return AmbienteDoComponente(p->KacNFe()); };
    d.NumeroTerminal = [p] { return p->NumeroTerminal(); };
    // Without a session closure the operator is 0, meaning that nobody is identified.
    d.OperadorAtual = [p] { return p->SessaoComercial().CodigoOperador ? p->SessaoComercial().CodigoOperador() : 0; };
    // Takes the date from the module's clock when it has one, and from the program's clock
    // otherwise.
    d.Hoje = [p] { return p->Relogio().Agora ? p->Relogio().Agora().date() : Kestro::Relogio::Hoje(); };
    // The gateway requires a function that assembles a sale's document. A legacy coupon has only
    // its stored XML, so this one throws and a path that tries to rebuild the document stops
    // there.
    d.CriarGateway = [p]() -> std::shared_ptr<Fiscal::IGatewayNFCe> {
        return std::make_shared<Fiscal::TGatewayKacNFe>(
            &p->KacNFe(), [](const Fiscal::TDocumentoFiscal&) -> Fiscal::TDadosEmissaoNFCe {
                throw Fiscal::EPreparacaoNFCe(QStringLiteral("Consulta historica nao pode montar XML"));
            });
    };
    d.LimparDocumentos = [p] { p->KacNFe().NotasFiscais().Clear(); };
    d.PastaNFe = [p](const QString& cnpj, const QDate& emissao) {
        // Noon stands for the whole day: a shift of a few hours still lands on the same date,
        // while midnight minus three hours would give the day before and perhaps another folder.
        // 65 is the document model of the NFC-e.
        return p->KacNFe().Configuracoes().Arquivos().GetPathNFe(QDateTime(emissao, QTime(12, 0)), cnpj, {}, 65);
    };
    d.PastaBackupXMLVenda = [] {
        const QString pasta = Fiscal::DiretorioBackupXMLVenda();
        QDir().mkpath(pasta);
        return pasta;
    };
    d.ValidarCopia = [p](BancoDados::TConexao& conexao, const Fiscal::TDocumentoFiscal& documento,
                         const Fiscal::TCupomLegadoConsulta& cupom, const QString& xml) {
        return ValidarCopiaCupom(p->KacNFe(), conexao, documento, cupom.Terminal, cupom.Emissao, cupom.Total, xml);
    };
    d.ValidarIdentidadeReenvio = [p](const Fiscal::TCupomLegadoConsulta& cupom, const QString& chave) {
        // A number or series marked absent goes in as 0, so whatever the coupon's field holds in
        // that case is not compared with the XML.
        Fiscal::Correcoes::ValidarIdentidadeReenvioNFCe(
            cupom.XML, p->CNPJEstabelecimento(), AmbienteDoComponente(p->KacNFe()),
            cupom.NumeroAusente ? 0 : cupom.Numero, cupom.SerieAusente ? 0 : cupom.Serie, chave);
    };
    d.ValidarAutorizacaoReenvio = [](const Fiscal::TDocumentoFiscal& documento, const Fiscal::TRetornoFiscal& r) {
        ValidarAutorizacaoReenvioNFCe(r.XML, documento);
    };
    d.ConferirTotalCarregado = [p](Currency total) {
        // Checks the document loaded in the component at this moment, so the load has to come
        // first; with none or several loaded, the check receives a null pointer.
        Fiscal::ConferirTotalEPagamentosNFe(NFeCarregada(p->KacNFe()), total);
    };
    d.ReassinarOffline = [p](const Fiscal::TDocumentoFiscal& documento, const Fiscal::TCupomLegadoConsulta& cupom) {
        // The local pointer keeps the connection open through the whole re-signing, because the
        // item check below reads the coupon from it.
        const auto conexao = NovaConexaoPDV(*p);
        return Fiscal::ReassinarNFCeOfflineLegada(
            p->KacNFe(), documento, [&documento](const QString& xml) { ValidarIdentidadeReenvioNFCe(xml, documento); },
            [&](const Fiscal::NFe::TNFe& nfe) {
                Fiscal::ConferirXMLComItensCupom(*conexao, documento, cupom.Terminal, cupom.Emissao, nfe);
            },
            cupom.Emissao, cupom.Total);
    };
    d.RestaurarXML = [p](const Fiscal::TPedidoRestauracaoXML& pedido) {
        QString id;
        // The restoration writes its identifier into id, which is not passed on: this port has no
        // result, and a failure leaves as an exception.
        Fiscal::Correcoes::RestaurarXMLLegado(NovaConexaoPDV(*p), pedido, id);
    };
    d.ConsultarStatusServico = [p] {
        Fiscal::TNFeStatusServico& status = p->KacNFe().WebServices().StatusServico();
        // The query has to run before the fields are read, since they belong to the component and
        // hold its latest answer. Copying them into r keeps this answer apart from later queries.
        status.Executar();
        Fiscal::TStatusServicoNFCe r;
        r.Codigo = status.cStat;
        r.TempoMedio = status.TMed;
        r.Motivo = status.xMotivo;
        r.Observacao = status.xObs;
        return r;
    };
    d.ConsultarChave = [p](const QString& chave) {
        Fiscal::TKacNFe& nfe = p->KacNFe();
        // Clearing first is what gives cStat == 0 its meaning below. If the authority answers 217
        // and Consultar throws, cStat is 217 and the method returns it as a normal answer; if the
        // connection drops, cStat is still 0 and the exception goes on. Without the clearing, a
        // code left by the previous key could pass for the answer to this one.
        nfe.WebServices().Consulta().Clear();
        try {
            (void)nfe.Consultar(chave);
        } catch (const std::exception&) {
            // A failure the authority answered is read as its answer.
            if (nfe.WebServices().Consulta().cStat == 0) throw;
        }
        Fiscal::TRetornoFiscal r;
        r.Chave = nfe.WebServices().Consulta().NFeChave();
        r.CStat = nfe.WebServices().Consulta().cStat;
        return r;
    };
    d.ValidarXMLCorrespondente = [p](const QString& xml, const QString& protocolo, const QString& chave, int serie,
                                     int numero) {
        Fiscal::Correcoes::ValidarRestauracaoNFCe(xml, p->CNPJEstabelecimento(), AmbienteDoComponente(p->KacNFe()),
                                                  protocolo, chave, serie, numero);
    };
    return d;
}

// Returns the function that handles the legacy coupons for the queue. Its state sits behind a
// shared pointer, so copies of the function use the same executor. The issuer's CNPJ is fixed
// here, while the environment is read from the component when asked for; the component has to
// outlive the function.
Fiscal::TProcessarLegadoFila ProcessamentoLegadoFilaPDV(Fiscal::TKacNFe& componente, const QString& cnpjEmitente) {
    struct TEstado {
        QString CNPJ;
        std::unique_ptr<Fiscal::TExecutorOfflineLegado> Executor;
    };
    auto estado = std::make_shared<TEstado>();
    estado->CNPJ = Fiscal::NFe::ApenasNumeros(cnpjEmitente);
    Fiscal::TKacNFe* c = &componente;
    return [estado, c](const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                       const std::function<bool()>& parar) -> QString {
        if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
        // The executor is built at the first call and reused afterwards. No lock guards this, so
        // calls have to come one at a time.
        if (!estado->Executor) {
            Fiscal::TDependenciasOfflineLegado d;
            d.CNPJEmitente = [estado] { return estado->CNPJ; };
            d.Ambiente = [c] { return AmbienteDoComponente(*c); };
            d.Gateway = std::make_shared<Fiscal::TGatewayKacNFe>(
                c, [](const Fiscal::TDocumentoFiscal&) -> Fiscal::TDadosEmissaoNFCe {
                    // Legacy coupons are sent as stored: asking this gateway to assemble a
                    // document ends in an exception.
                    throw Fiscal::EPreparacaoNFCe(QStringLiteral("Acervo legado nao pode remontar nem reassinar XML"));
                });
            d.ValidarAutorizacao = [](const Fiscal::TDocumentoFiscal& documento, const Fiscal::TRetornoFiscal& r) {
                ValidarAutorizacaoReenvioNFCe(r.XML, documento);
            };
            // The document argument is ignored because the check is about what the component has
            // loaded, which is what would be sent.
            d.ValidarEnvio = [c](const Fiscal::TDocumentoFiscal&, Currency total) {
                Fiscal::ConferirTotalEPagamentosNFe(NFeCarregada(*c), total);
            };
            d.LimparDocumentos = [c] { c->NotasFiscais().Clear(); };
            // The step's corrections: a coupon without XML gets its original copy
            // back, a 532 the ICMS total recomputed, through the audited restoration.
            d.RestaurarXML = Fiscal::Correcoes::PortaRestauracaoXMLLegado();
            d.ValidarCopia = [c](BancoDados::TConexao& conexao, int terminal, const Fiscal::TDocumentoFiscal& documento,
                                 Currency total, const QString& xml) {
                return ValidarCopiaCupom(*c, conexao, documento, terminal, documento.Emissao, total, xml);
            };
            d.PrepararCorrecao532 = [c](BancoDados::TConexao& conexao, int terminal,
                                        const Fiscal::TDocumentoFiscal& documento, Currency total) {
                // The operations and the item check both refer to the connection of this call, and
                // they are used up before the closure returns.
                const Fiscal::Correcoes::TOperacoesCorrecaoTributaria o =
                    OperacoesTributariasCupomLegado(conexao, documento, terminal, documento.Emissao);
                return Fiscal::Correcoes::PrepararCorrecaoTributaria(
                    *c, documento,
                    [&](const Fiscal::NFe::TNFe& nfe) {
                        Fiscal::ConferirXMLComItensCupom(conexao, documento, terminal, documento.Emissao, nfe);
                    },
                    total, o);
            };
            d.PastaNFe = [c](const QString& cnpj, const QDate& dia) {
                return c->Configuracoes().Arquivos().GetPathNFe(QDateTime(dia, QTime(12, 0)), cnpj, {}, 65);
            };
            d.PastaBackupXMLLegado = [] { return Fiscal::DiretorioBackupXMLVenda(); };
            estado->Executor = std::make_unique<Fiscal::TExecutorOfflineLegado>(std::move(d));
        }
        // Connection, terminal and stop test come with each call and are not part of the
        // executor's dependencies, so one executor can serve successive connections.
        return estado->Executor->ProcessarLegado(conexao, terminal, parar);
    };
}

std::unique_ptr<TVerificacoesFiscaisVenda> CriarVerificacoesFiscais(TDtmPDV& pdv) {
    TDtmPDV* p = &pdv;
    TDependenciasVerificacoesFiscais d;
    d.CriarConexao = [p] {
        auto conexao = std::make_shared<BancoDados::TConexao>(p->PersistenciaLocal().CriarConexao());
        conexao->Abrir();
        return conexao;
    };
    d.Componente = [p]() -> Fiscal::TKacNFe& { return p->KacNFe(); };
    // Calls the clock closure without testing it, so the module's clock record has to be filled
    // before the checks ask for the time.
    d.Agora = [p] { return p->Relogio().Agora(); };
    d.Terminal = [p] { return p->NumeroTerminal(); };
    d.ModoNFCe = [p] { return p->IsNFCE(); };
    d.ModoValidacaoLocal = [] { return Infraestrutura::ModoValidacaoLocal(); };
    d.CNPJEstabelecimento = [p] { return p->CNPJEstabelecimento(); };
    d.LerEmitente = [p] { return p->Terminal().LerEmitente(); };
    d.ArquivoExiste = [](const QString& arquivo) { return QFile::exists(arquivo); };
    d.Confirmar = [](const QString& texto) {
        // The second button is the default, and only an explicit yes counts as confirmation; every
        // other result is taken as a no.
        return Mensagens::TMensagemControl::ShowConfirmacao(texto, Mensagens::BotaoPadraoSegundo) ==
               Mensagens::mrYes;
    };
    d.ExisteNCM = [p](const QString& ncm) { return p->CadastroFiscal().ExisteNCM(ncm); };
    d.ConexaoComercial = [p]() -> BancoDados::TConexao& { return p->ConexaoComercial(); };
    d.CFOP = [p] {
        // The settings record and the fiscal code have separate structures for the same three
        // lists, so they are copied field by field. Without a settings closure the structure goes
        // back with its default values.
        Fiscal::TConfiguracaoCFOP c;
        if (p->ConfigFiscal().CFOP) {
            const TConfiguracaoCFOP lido = p->ConfigFiscal().CFOP();
            c.CFOPTributados = lido.Tributados;
            c.CFOPST = lido.ST;
            c.CFOPNaoTributados = lido.NaoTributados;
        }
        return c;
    };
    d.UF = [p] { return p->Terminal().ConsultarUF(); };
    d.ConsultarCEST = [p](const QString& ncm) { return p->CadastroFiscal().ConsultarCEST(ncm); };
    d.DescreverANP = [p](int anp) { return p->CadastroFiscal().DescreverANP(anp); };
    return std::make_unique<TVerificacoesFiscaisVenda>(std::move(d));
}

// Builds the NFC-e processing of the module's sales. The andamento object is kept by address and
// not owned, so it has to outlive the result, as does the module.
std::unique_ptr<TProcessamentoNFCeComercial> CriarProcessamentoNFCe(TDtmPDV& pdv,
                                                                    Fiscal::TProcessamentoFiscalEmAndamento& andamento) {
    TDtmPDV* p = &pdv;
    TDependenciasProcessamentoNFCe d;
    d.RecuperarVenda = [p](const QString& venda) { return p->VendasComerciais().Recuperar(venda); };
    d.TerminalConfigurado = [p] { return p->NumeroTerminal(); };
    d.OperadorAtual = [p] { return p->SessaoComercial().CodigoOperador ? p->SessaoComercial().CodigoOperador() : 0; };
    // The module keeps its connection and sale service: the step only borrows them.
    const auto emissao = [p] {
        const std::shared_ptr<BancoDados::TConexao> conexao(&p->ConexaoComercial(), [](BancoDados::TConexao*) {});
        const std::shared_ptr<Vendas::TServicoVendas> vendas(&p->VendasComerciais(), [](Vendas::TServicoVendas*) {});
        return CriarEmissaoVendaPDV(
            conexao, vendas, p->KacNFe(),
            [p] {
                // The issuer and the numbering context are read when the emission asks for them,
                // not when the processing is created, so each emission works with the current
                // series and last number.
                const TContextoEmissaoPDV c = p->ContextoEmissaoPDV(p->Terminal().LerEmitente());
                return Fiscal::TContextoEmissaoVenda::ParaPDV(c.Emitente, c.Versao, c.Producao, c.Serie,
                                                              c.UltimoNumero);
            },
            Infraestrutura::CaminhoExecutavelPDV());
    };
    d.ExecutarVenda = [emissao](const QString& venda, const QString& trabalhador, bool somenteConsulta) {
        // Calling emissao() builds a new emission for this one operation, so no executor or
        // context is carried over from one sale to the next.
        return emissao()->Executar(venda, trabalhador, somenteConsulta);
    };
    // The maintenance's audited query of a selected sale (its worker names the operator).
    d.RegularizarSelecionada = [emissao](const QString& venda, const QString& trabalhador) {
        return emissao()->Executar(venda, trabalhador, true, true);
    };
    // The supervised re-signing of a normal NFC-e the query found unsendable (the key kept).
    d.ReassinarSelecionada = [emissao, p](const QString& venda, const QString& trabalhador, int operador,
                                          const std::function<int(const Fiscal::TDocumentoFiscal&)>& autorizar) {
        // Refused before the sale is touched: a positive operator and a supervisor's callback are
        // both required. The operator argument serves only this test.
        if (operador <= 0 || !autorizar)
            throw EArgumentException(QStringLiteral("Operador e supervisao obrigatorios para reassinar"));
        // The callback captures autorizar by reference, which holds because Executar is called and
        // finished while the caller's function is still alive.
        return emissao()->Executar(
            venda, trabalhador, true, true, false, [p, &autorizar](const Fiscal::TDocumentoFiscal& d) {
                Fiscal::TReassinaturaNFCe r;
                // The operator recorded is the one the authorisation returns. With 7, the record
                // carries 7 and the newly signed XML; with 0, an empty record goes back before the
                // gateway is created, and nothing is signed.
                r.Operador = autorizar(d);
                if (r.Operador <= 0) return Fiscal::TReassinaturaNFCe{};
                // Only the stored XML is signed again: nothing is rebuilt from the sale.
                Fiscal::TGatewayKacNFe gateway(
                    &p->KacNFe(), [](const Fiscal::TDocumentoFiscal&) -> Fiscal::TDadosEmissaoNFCe {
                        throw Fiscal::EPreparacaoNFCe(QStringLiteral("Reassinatura nao remonta a NFC-e"));
                    });
                r.XML = gateway.ReassinarNFCeNormal(d);
                return r;
            });
    };
    // Without the closure, the current thread is taken for the main one. This matches the next
    // closure, which then runs the function directly, so both work in a module without interface
    // records.
    d.NaThreadPrincipal = [p] { return !p->EstadoInterface().NaThreadPrincipal || p->EstadoInterface().NaThreadPrincipal(); };
    d.ExecutarNaThreadPrincipal = [p](const std::function<void()>& f) {
        if (p->EstadoInterface().ExecutarNaThreadPrincipal)
            p->EstadoInterface().ExecutarNaThreadPrincipal(f);
        else
            f();
    };
    d.UsaREST = [p] { return p->UsaREST(); };
    d.EmitirCupomFiscal = [p] { return p->EmitirCupomFiscal(); };
    d.ModoNFCe = [p] { return p->IsNFCE(); };
    d.ModoValidacaoLocal = [] { return Infraestrutura::ModoValidacaoLocal(); };
    d.PersistirModoOffline = [p](bool offline) { p->PersistirModoOffline(offline); };
    d.ModoOffline = [p] { return p->NFCeModoOffLine(); };
    d.AlterarModoOffline = [p](bool offline) { p->SetNFCeModoOffLine(offline); };
    d.PastaBackupXML = [] { return Fiscal::DiretorioBackupXMLVenda(); };
    d.ProcessarMensagens = [p] {
        if (p->EstadoInterface().ProcessarMensagens)
            p->EstadoInterface().ProcessarMensagens();
    };
    return std::make_unique<TProcessamentoNFCeComercial>(std::move(d), &andamento);
}

// Starts from the defaults and replaces only what is assigned below, so the item taxation, the
// cancellation register and the SiTef services stay as they were. CapturarFiscalItem is still
// empty in the result. The config pointer is kept by the closures and may be null only where they
// allow for it, as AbrirSegredo does.
TServicosExternosPDV ServicosExternosNFCe(Configuracao::TConfigFile* config) {
    TServicosExternosPDV s = ServicosExternosPadrao();
    s.CriarAgendadorOrigens = CriarAgendadorOrigensPDV(config);
    s.CriarAgendadorFiscal = CriarAgendadorFiscalPDV(CriarExecutorFilaFiscalPDV);
    s.ConfigurarNFe = [config](TDtmPDV& pdv) {
        // The module keeps its own mode and availability: only the answer counts.
        Fiscal::TModoOperacaoPDV modo = Fiscal::mopNaoConfigurado;
        // Starts as false and is changed only through DefinirConfiguracaoFiscalDisponivel, so a
        // configuration that ends without announcing itself available is answered as not ready.
        bool disponivel = false;
        const Fiscal::TDiretoriosDocumentosFiscais pastas = Fiscal::DiretoriosDocumentosDoAplicativo();
        TDependenciasConfiguracaoNFe d;
        d.Comercial = &pdv.KacNFe();
        d.Fila = &pdv.KacNFeFila();
        d.Modo = [&modo] { return modo; };
        d.DefinirModo = [&modo](Fiscal::TModoOperacaoPDV m) { modo = m; };
        d.DefinirConfiguracaoFiscalDisponivel = [&disponivel](bool v) { disponivel = v; };
        // Nothing to discard: CriarProcessamentoNFCe builds its emission for each operation and
        // keeps none.
        d.DescartarExecutorComercial = [] {};
        // The module tells whether processing has ended, and the configuration asks whether it is
        // active, hence the negation.
        d.ProcessamentoFiscalAtivo = [&pdv] { return !pdv.ProcessamentoFiscalEncerrado(); };
        d.PararProcessamentoFiscal = [&pdv] { pdv.PararProcessamentoFiscal(); };
        d.IniciarProcessamentoFiscal = [&pdv] { pdv.IniciarProcessamentoFiscal(); };
        d.ConfigurarDiretoriosFiscais = [&pastas] { pastas.PrepararSaidas(); };
        d.PastaArquivos = [&pastas] { return pastas.Arquivos; };
        d.PastaSchemas = [&pastas] { return pastas.Schemas; };
        d.PastaTemporaria = [&pastas] { return pastas.Temporarios; };
        d.PastaCertificados = [] { return PastaCertificadosPDV(); };
        d.ModoValidacaoLocal = [] { return Infraestrutura::ModoValidacaoLocal(); };
        d.RegistrarLog = [](const QString& linha) { Infraestrutura::RegistrarLogPDV(linha, QStringLiteral("NFCE")); };
        d.RegistrarCertificado = [&pdv](const Fiscal::TDadosCertificado& c) {
            // The temporary connection lasts until the end of this statement, which covers the
            // whole registration.
            Fiscal::Correcoes::RegistrarCertificadoTerminal(*NovaConexaoPDV(pdv), c);
        };
        Fiscal::TDependenciasConfiguracaoTerminalNFCe& t = d.Terminal;
        t.AbrirEmpresa = [&pdv] { return PrimeiraLinha(pdv.Terminal().AbrirEmpresa()); };
        t.AbrirConfiguracao = [&pdv] { return PrimeiraLinha(pdv.Terminal().AbrirConfiguracao()); };
        t.ConsultarIBPT = [&pdv]() -> std::optional<Fiscal::TLeitorColuna> {
            BancoDados::TConexao conexao = pdv.PersistenciaLocal().CriarConexao();
            conexao.Abrir();
            BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
            // One row is enough, and an empty table gives nullopt. The row is fetched into linha
            // before the transaction is undone, so the reader is built after the database work is
            // over.
            auto linha = tx.ConsultarRegistro(QStringLiteral("SELECT FIRST 1 CHAVE, FONTE FROM TB_IBPT_TABELA"));
            tx.Desfazer();
            if (!linha)
                return std::nullopt;
            return Fiscal::LeitorDoRegistro(*linha);
        };
        t.ConsultarWebservice = [&pdv] {
            Fiscal::TOpcoesWebserviceNFCe o;
            if (pdv.ConfigFiscal().Webservice) {
                const TOpcoesWebserviceNFCe w = pdv.ConfigFiscal().Webservice();
                o.Salvar = w.Salvar;
                o.AjustaAguardaConsultaRet = w.AjustaAguardaConsultaRet;
                o.TimeOut = w.TimeOut;
                o.AguardarConsultaRet = w.AguardarConsultaRet;
                o.IntervaloTentativas = w.IntervaloTentativas;
                o.Tentativas = w.Tentativas;
            }
            return o;
        };
        t.ConfigurarPosPrinter = [&pdv] { pdv.ConfigurarPosPrinter(); };
        t.ConfigurarKacPAFNFCe = [&pdv] { pdv.ConfigurarKacPAFNFCe(); };
        // Copies pastas, unlike the folder closures above that refer to the local variable.
        // UtilizaA4 is tested before being called, so a record without it means no A4 printing.
        t.ConfigurarDANFE = [&pdv, pastas](const Fiscal::TDependenciasConfiguracaoTerminalNFCe::TDANFE& danfe,
                                           const Fiscal::TLeitorColuna& terminal) {
            const TConfiguracaoImpressaoPDV& impressao = pdv.ConfigImpressao();
            pdv.ConfigurarDANFE(ConfiguracaoDANFEDoTerminal(danfe, terminal, Infraestrutura::ModoValidacaoLocal(),
                                                            impressao.UtilizaA4 && impressao.UtilizaA4(), pastas.PDF));
        };
        t.AbrirSegredo = [config](const QString& coluna, const QString& gravado) {
            // A null config falls back to the program-wide configuration, so the secret is opened
            // with one or the other's credentials.
            Configuracao::TConfigFile& c = config ? *config : Configuracao::ConfigFile();
            return Configuracao::TSegredosBanco(c.Credenciais()).Abrir(coluna, gravado);
        };
        // The program's two components (the module unregisters them when it goes).
        Fiscal::TKacNFeCentral::RegistrarComercial(d.Comercial);
        Fiscal::TKacNFeCentral::RegistrarFila(d.Fila);
        // Everything above is used during this call: modo, disponivel and most of the closures'
        // references are locals of this function. An exception passes through to the caller, with
        // the two components already registered.
        ConfigurarNFe(d);
        return disponivel;
    };
    s.InicializarNumeracaoNFCe = [](TDtmPDV& pdv, BancoDados::TConexao& conexao, const TContextoEmissaoPDV& contexto,
                                    bool ativar) {
        // The module keeps its connection: the store only borrows it.
        const std::shared_ptr<BancoDados::TConexao> emprestada(&conexao, [](BancoDados::TConexao*) {});
        Fiscal::TArmazenamentoFiscalFireDAC armazenamento(emprestada);
        Fiscal::TNumeracaoTerminalNFCe numeracao;
        numeracao.CNPJ = contexto.Emitente.CNPJ;
        numeracao.UF = contexto.Emitente.UF;
        // Same environment codes as AmbienteDoComponente, but taken from the emission context and
        // not from the component.
        numeracao.Ambiente = contexto.Producao ? 1 : 2;
        numeracao.Serie = contexto.Serie;
        // Seeds a series without a counter from the configured last number.
        numeracao.UltimoNumero = contexto.UltimoNumero;
        // The counter store and the initialisation work on the same borrowed connection. The two
        // closures refer to the module and the context by reference, so they hold only until this
        // call returns; an operator of 0 again means none is identified.
        Fiscal::InicializarNumeracaoNFCe(
            emprestada, armazenamento, numeracao, ativar,
            [&pdv] { return pdv.SessaoComercial().CodigoOperador ? pdv.SessaoComercial().CodigoOperador() : 0; },
            [&contexto] { return contexto.Terminal; });
    };
    // The cache is shared by every copy of the service structure, because copying the closure
    // copies only the pointer. Created inside the closure, it would be new at each sale and the
    // guard would be lost.
    auto verificacoes = std::make_shared<TVerificacoesDoModulo>();
    s.ValidarCertificadoNaAberturaVenda = [verificacoes](TDtmPDV& pdv) {
        verificacoes->Para(pdv).ValidarCertificadoNaAberturaVenda();
    };
    return s;
}

} // namespace Kestro::PDV::Composicao
