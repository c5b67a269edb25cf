#include "checkout/SelecaoVendaCheckout.h"

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Vendas {

void TSelecaoVendaCheckout::ConfigurarProjecao(std::function<bool(const QString&)> carregar,
                                               std::function<void()> limpar) {
    FCarregar = std::move(carregar);
    FLimpar = std::move(limpar);
}

void TSelecaoVendaCheckout::Selecionar(const QString& id) {
    bool carregada = false;
    try {
        carregada = FCarregar && FCarregar(id);
    } catch (...) {
        Limpar();
        throw;
    }
    if (!carregada) throw EInvalidOpException(QStringLiteral("Tela do PDV ainda nao inicializada"));
    FID = id;
}

void TSelecaoVendaCheckout::Atualizar() {
    if (FID.isEmpty()) throw EInvalidOpException(QStringLiteral("Nenhuma venda comercial selecionada"));
    Selecionar(FID);
}

void TSelecaoVendaCheckout::Limpar() {
    if (FLimpar) FLimpar();
    FID.clear();
}

Currency TotalDadosVenda(const TDadosVenda& dados) { return TVenda(dados).Total(); }

bool VendaEncerrada(TEstadoVenda estado) {
    return estado == TEstadoVenda::evConcluida || estado == TEstadoVenda::evCancelada;
}

TProjecaoCupomCheckout ProjetarCupomCheckout(const QString& id, const TRecuperarVendaCheckout& recuperarVenda,
                                             bool cupomLegadoAberto, Currency subtotalLegado) {
    TProjecaoCupomCheckout p;
    p.Comercial = !id.isEmpty();
    if (p.Comercial) {
        const TDadosVenda dados = recuperarVenda(id);
        p.Aberto = dados.Estado == TEstadoVenda::evEmEdicao || dados.Estado == TEstadoVenda::evEmPagamento;
        p.Subtotal = TotalDadosVenda(dados);
        p.AceitaOrigem = dados.Estado == TEstadoVenda::evEmEdicao;
    } else {
        p.Aberto = cupomLegadoAberto;
        p.Subtotal = p.Aberto ? subtotalLegado : Currency();
        p.AceitaOrigem = !p.Aberto;
    }
    return p;
}

int SituacaoVendaEncerrada(const QString& id, const TRecuperarVendaCheckout& recuperarVenda) {
    if (id.isEmpty()) return 0;
    switch (recuperarVenda(id).Estado) {
    case TEstadoVenda::evConcluida: return 1;
    case TEstadoVenda::evCancelada: return 2;
    default: return 0;
    }
}

bool MesmaVendaSelecionada(const QString& id, const QString& atual) { return !id.isEmpty() && id == atual; }

bool MesmoItemVenda(int numero, int32_t produto, int numeroAtual, int32_t produtoAtual) {
    return numero == numeroAtual && produto == produtoAtual;
}

bool AbrirOuRetomarVenda(const QString& selecionada, const TObterVendaCheckout& retomarVenda,
                         const std::function<bool(TDadosVenda&)>& abrirVenda, TDadosVenda& dados,
                         bool existeAbertaSemSelecao) {
    if (!selecionada.isEmpty()) throw EConflitoVenda(QStringLiteral("Ja existe uma venda selecionada"));
    if (retomarVenda(dados)) return true;
    if (existeAbertaSemSelecao)
        throw EConflitoVenda(
            QStringLiteral("Existe venda aberta sem selecao; regularize a retomada antes de abrir outra"));
    return abrirVenda(dados);
}

void RetomarVendaPersistida(const std::function<void()>& recuperarAbertas, const TObterVendaCheckout& retomarVenda,
                            const std::function<void(const TDadosVenda&)>& selecionar) {
    recuperarAbertas();
    TDadosVenda dados;
    if (retomarVenda(dados)) selecionar(dados);
}

int ConferirVendaParaPagamento(const TDadosVenda& dados, const TConsultarPendenciasCheckout& pendencias,
                               QString& texto) {
    texto.clear();
    if (VendaEncerrada(dados.Estado)) return 0;
    const bool temAtivo =
        std::any_of(dados.Itens.cbegin(), dados.Itens.cend(), [](const TItemVenda& i) { return !i.Cancelado; });
    if (!temAtivo) return 1;
    // A sale already paid in part reopens the payment screen as it was.
    if (!dados.Pagamentos.isEmpty()) return 3;
    texto = pendencias(dados);
    return texto.isEmpty() ? 3 : 2;
}

void ConcluirAposPagamentos(const QString& idAbertura, const QString& idSelecionada, bool fiscalExecutado,
                            const TRecuperarVendaCheckout& recuperarVenda, const TExecutarFiscalAposPagamento& fiscal,
                            const TExecutarFiscalAposPagamento& naoFiscal, const std::function<void()>& enviarDados,
                            TDadosVenda& dados) {
    if (idSelecionada != idAbertura)
        throw EInvalidOpException(QStringLiteral("A venda selecionada mudou durante os pagamentos"));
    dados = recuperarVenda(idAbertura);
    if (dados.Estado != TEstadoVenda::evConcluida) return;
    if (!fiscalExecutado) {
        if (dados.EmissaoRetaguarda || dados.Finalidade == TFinalidadeVenda::fvNaoFiscal)
            naoFiscal(dados);
        else
            fiscal(dados);
    }
    enviarDados();
    dados = recuperarVenda(dados.ID);
}

void ConferirPagamentosSiTefPendentes(const TDadosVenda& dados, const std::function<void(TDadosVenda&)>& continuar,
                                      const std::function<void()>& siTefPendente, TDadosVenda& copia) {
    copia = dados;
    for (const TPagamentoVenda& p : dados.Pagamentos) {
        if (p.Meio == TMeioPagamentoVenda::mpSiTef &&
            (p.Estado == TEstadoPagamento::epEmProcessamento || p.Estado == TEstadoPagamento::epResultadoDesconhecido ||
             p.Estado == TEstadoPagamento::epCancelamentoPendente)) {
            siTefPendente();
            return;
        }
    }
    if (dados.Estado == TEstadoVenda::evEmEdicao || dados.Estado == TEstadoVenda::evEmPagamento) continuar(copia);
}

void IdentificarConsumidorSelecionado(const QString& id, const std::function<QString()>& vendaSelecionada,
                                      const TRecuperarVendaCheckout& recuperarVenda,
                                      const std::function<bool(TConsumidorVenda&)>& selecionarCliente,
                                      const std::function<bool(const QString&)>& confirmar,
                                      const TIdentificarConsumidorVenda& identificar,
                                      const std::function<void(const TConsumidorVenda&)>& mostrar) {
    // The stored consumer is shown again however the steps end.
    auto mostrarArmazenado = [&] {
        if (vendaSelecionada() == id) mostrar(recuperarVenda(id).Consumidor);
    };
    try {
        const TDadosVenda lida = recuperarVenda(id);
        TConsumidorVenda consumidor;
        if (selecionarCliente(consumidor) && confirmar(consumidor.Nome)) {
            if (vendaSelecionada() != id)
                throw EConflitoVenda(QStringLiteral("Venda selecionada mudou durante a busca"));
            identificar(id, consumidor, lida.Revisao);
        }
    } catch (...) {
        mostrarArmazenado();
        throw;
    }
    mostrarArmazenado();
}

void PrepararIdentificacaoInicial(const Comercial::IOperadorComercial& vendedor,
                                  const Comercial::IOperadorComercial& operador,
                                  const Comercial::IClienteComercial& cliente,
                                  TIdentificacaoInicialAbertura& identificacao) {
    identificacao = TIdentificacaoInicialAbertura();
    identificacao.VendedorFixado = vendedor.Codigo() > 0;
    const Comercial::IOperadorComercial& escolhido = identificacao.VendedorFixado ? vendedor : operador;
    identificacao.Vendedor = escolhido.Codigo();
    identificacao.NomeVendedor = escolhido.Nome();
    identificacao.ClienteFixado = !cliente.Nome().isEmpty();
    if (identificacao.ClienteFixado) {
        TConsumidorVenda& c = identificacao.Cliente;
        c.IDCliente = cliente.Codigo();
        c.Nome = cliente.Nome();
        c.Documento = cliente.CPF();
        c.Telefone = cliente.Telefone();
        c.Endereco = cliente.Endereco();
        c.Complemento = cliente.Complemento();
        c.Bairro = cliente.Bairro();
        c.Cidade = cliente.Cidade();
        c.CEP = cliente.CEP();
        c.UF = cliente.UF();
    }
}

int ValidarIdentificacaoAbertura(const QString& nomeVendedor, const QString& documento,
                                 const std::function<QString(const QString&)>& validarDocumento, QString& mensagem) {
    mensagem.clear();
    if (nomeVendedor.isEmpty()) {
        mensagem = QStringLiteral("Nome do vendedor não informado.");
        return 1;
    }
    const QString doc = documento.trimmed();
    if (doc.isEmpty()) return 0;
    mensagem = validarDocumento(doc).trimmed();
    return mensagem.isEmpty() ? 0 : 2;
}

void NormalizarConsumidorAbertura(TConsumidorVenda& consumidor) {
    consumidor.Documento = Fiscal::NFe::ApenasNumeros(consumidor.Documento);
    consumidor.Telefone = Fiscal::NFe::ApenasNumeros(consumidor.Telefone);
    consumidor.CEP = Fiscal::NFe::ApenasNumeros(consumidor.CEP);
}

void CopiarConsumidorComercial(Comercial::IClienteComercial& cliente, const TConsumidorVenda& consumidor) {
    cliente.Clear();
    cliente.SetCodigo(consumidor.IDCliente);
    cliente.SetNome(consumidor.Nome);
    cliente.SetCPF(consumidor.Documento);
    cliente.SetTelefone(consumidor.Telefone);
    cliente.SetEndereco(consumidor.Endereco);
    cliente.SetComplemento(consumidor.Complemento);
    cliente.SetBairro(consumidor.Bairro);
    cliente.SetCidade(consumidor.Cidade);
    cliente.SetUF(consumidor.UF);
    cliente.SetCEP(consumidor.CEP);
}

void AplicarPedidoAbertura(Comercial::IClienteComercial& cliente, Comercial::IOperadorComercial& vendedor,
                           Comercial::IValePresenteComercial& valePresente, bool imprimirValePresente,
                           const QString& nomeVendedor, const QString& situacao, const TPedidoAberturaVenda& pedido) {
    CopiarConsumidorComercial(cliente, pedido.Consumidor);
    cliente.SetSituacao(situacao);
    vendedor.Clear();
    vendedor.SetCodigo(pedido.Vinculos.Vendedor);
    vendedor.SetNome(nomeVendedor);
    valePresente.SetValePresente(imprimirValePresente);
}

void DefinirOperadorComercial(Comercial::IOperadorComercial& modelo, int codigo) {
    if (modelo.Codigo() != codigo) modelo.Clear();
    modelo.SetCodigo(codigo);
}

} // namespace Kestro::PDV::Vendas
